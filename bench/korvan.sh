#!/usr/bin/env bash
# Times korvan against objcopy and srec_cat on a 16 MB random image, side by
# side: the commands alternate, and each reports the median of RUNS. Beside
# them, korvan's console run redirected to a file, and an I/O floor measured
# in the same runs: dd reading the image and writing as many bytes as the hex
# file holds, with no encoding at all. Then the ratios that count, the peak
# resident memory, and the pacing against the time asked.
# Usage: bench/korvan.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j 4 --target korvan >/dev/null
korvan=$PWD/build-bench/korvan/korvan

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 16777216 /dev/urandom >img.bin
"$korvan" img.bin F img.hex >/dev/null 2>&1
hex_bytes=$(stat -c %s img.hex)

floor() {
  dd if=img.bin of=/dev/null bs=256K status=none
  dd if=/dev/zero of=floor.hex bs=256K count="$hex_bytes" iflag=count_bytes status=none
}

declare -A cmd=(
  [korvan_F]="$korvan img.bin F img.hex"
  [korvan_X]="$korvan img.bin X"
  [objcopy]="objcopy -I binary -O ihex img.bin objcopy.hex"
  [srec_cat]="srec_cat img.bin -binary -o srec.hex -intel -obs=32"
  [io_floor]="floor"
)
names=(korvan_F korvan_X objcopy srec_cat io_floor)
declare -A times

for ((i = 0; i < runs; i++)); do
  for name in "${names[@]}"; do
    start=$(date +%s%N)
    ${cmd[$name]} >out.txt 2>/dev/null
    end=$(date +%s%N)
    times[$name]+="$(((end - start) / 1000)) "
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
ratio() { awk -v a="${med[$1]}" -v b="${med[$2]}" 'BEGIN {printf "%.3f", a / b}'; }

declare -A med
for name in "${names[@]}"; do med[$name]=$(echo "${times[$name]}" | median); done

echo "medians of $runs alternating runs, 16 MB random image, $hex_bytes bytes of hex"
for name in "${names[@]}"; do
  awk -v n="$name" -v t="${med[$name]}" 'BEGIN {printf "  %-9s %9.1f ms\n", n, t / 1000}'
done
echo "ratios                          now    goal"
printf '  korvan F / objcopy          %6s  <= 0.25\n' "$(ratio korvan_F objcopy)"
printf '  korvan F / srec_cat         %6s  <= 0.03\n' "$(ratio korvan_F srec_cat)"
printf '  korvan X / korvan F         %6s  <= 1.5\n' "$(ratio korvan_X korvan_F)"
printf '  io floor / objcopy          %6s\n' "$(ratio io_floor objcopy)"
printf '  korvan F / io floor         %6s\n' "$(ratio korvan_F io_floor)"

cat img.bin img.bin img.bin img.bin >img64.bin
echo "peak RSS (KiB)       16 MB    64 MB"
for run in "F img.hex" "X" "X F img.hex"; do
  # shellcheck disable=SC2086
  printf '  korvan %-12s %6s   %6s\n' "$run" "$(peak_kib "$korvan" img.bin $run)" \
    "$(peak_kib "$korvan" img64.bin $run)"
done
printf '  objcopy             %6s\n' "$(peak_kib ${cmd[objcopy]})"
printf '  srec_cat            %6s\n' "$(peak_kib ${cmd[srec_cat]})"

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
