#!/usr/bin/env bash
# Times korvan against objcopy and srec_cat on a 16 MB random image, side by
# side: the three commands alternate, and each reports the median of RUNS.
# Also reports peak resident memory, for this image and for one four times
# larger. Usage: bench/korvan.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" --target korvan >/dev/null
korvan=$PWD/build-bench/korvan/korvan

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 16777216 /dev/urandom >img.bin

declare -A cmd=(
  [korvan]="$korvan img.bin F img.hex"
  [objcopy]="objcopy -I binary -O ihex img.bin objcopy.hex"
  [srec_cat]="srec_cat img.bin -binary -o srec.hex -intel -obs=32"
)
names=(korvan objcopy srec_cat)
declare -A times

for ((i = 0; i < runs; i++)); do
  for name in "${names[@]}"; do
    start=$(date +%s%N)
    ${cmd[$name]} >/dev/null 2>&1
    end=$(date +%s%N)
    times[$name]+="$(((end - start) / 1000)) "
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

declare -A med
for name in "${names[@]}"; do med[$name]=$(echo "${times[$name]}" | median); done

printf '%-9s %12s %14s %14s\n' program "median (ms)" "peak RSS (KiB)" "korvan / it"
for name in "${names[@]}"; do
  rss=$(peak_kib ${cmd[$name]})
  ratio=$(awk -v a="${med[korvan]}" -v b="${med[$name]}" 'BEGIN {printf "%.3f", a / b}')
  awk -v n="$name" -v t="${med[$name]}" -v r="$rss" -v q="$ratio" \
    'BEGIN {printf "%-9s %12.1f %14d %14s\n", n, t / 1000, r, q}'
done

cat img.bin img.bin img.bin img.bin >img64.bin
echo "korvan peak RSS on a 64 MB image: $(peak_kib "$korvan" img64.bin F img64.hex) KiB"

# Pacing: a 100-byte image makes 266 characters: 261 that W paces and 5 CRs that M paces.
head -c 100 img.bin >pace.bin
for pause in "W 10" "W 50" "M 100"; do
  set -- $pause
  if [ "$1" = W ]; then asked_us=$((261 * $2 * 100)); else asked_us=$((5 * $2 * 100)); fi
  start=$(date +%s%N)
  "$korvan" pace.bin F pace.hex $pause >/dev/null
  took_us=$((($(date +%s%N) - start) / 1000))
  awk -v p="$pause" -v a="$asked_us" -v t="$took_us" \
    'BEGIN {printf "pacing %-6s asked %8.1f ms, took %8.1f ms (%+.1f%%, process start included)\n", p, a / 1000, t / 1000, 100 * (t - a) / a}'
done
