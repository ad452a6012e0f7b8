#!/usr/bin/env bash
# Times korvan at the sizes its format addresses, whole process: a 64 KiB
# random image to a file (F) and a 128 KiB one with E (its 64 KiB of even
# bytes), against /bin/true and against objcopy doing the same conversion
# (for E, --interleave=2 --byte=0), srec_cat beside them where it is
# installed. The commands alternate (bench/alternate.py), each reporting the
# median of RUNS rounds. The rounds run on tmpfs (/dev/shm) when it is there,
# else in the build folder. Then the peak resident memory, a check that the
# time grows linearly with the input (4 MiB against 16 MiB, korvan's
# addresses wrapping round, its own cost over /bin/true compared), and the
# pacing against the time asked.
# With OTHER_KORVAN (for example a build of an earlier commit), that binary's
# runs are timed in the same rounds and given against this one.
# Goals: korvan within 0.6 ms of /bin/true and faster than objcopy on both
# images, peak memory at most 4 MiB.
# Usage: bench/korvan.sh [RUNS] [OTHER_KORVAN]
set -euo pipefail
usage() { echo "Usage: bench/korvan.sh [RUNS] [OTHER_KORVAN]"; }
case ${1:-} in
-h | --help) usage; exit 0 ;;
esac
[[ ${1:-1} =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }
cd "$(dirname "$0")/.."
runs=${1:-300}
other=${2:-}
[ -z "$other" ] || other=$(realpath "$other")
build=$PWD/build-bench
alternate=$PWD/bench/alternate.py

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 4 --target korvan >/dev/null
korvan=$build/korvan/korvan
objcopy=$(command -v objcopy) || { echo "objcopy is not installed" >&2; exit 1; }
srec_cat=$(command -v srec_cat || true)

if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  work=$(mktemp -d /dev/shm/korvan-bench.XXXXXX)
else
  mkdir -p "$build/work"
  work=$(mktemp -d "$build/work/korvan-bench.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 65536 /dev/urandom >k64.bin
head -c 131072 /dev/urandom >k128.bin

commands=(
  "true=/bin/true"
  "korvan_64K=$korvan k64.bin F k64.hex"
  "korvan_128K_E=$korvan k128.bin E F k128e.hex"
  "objcopy_64K=$objcopy -I binary -O ihex k64.bin objcopy64.hex"
  "objcopy_128K_E=$objcopy -I binary -O ihex --interleave=2 --byte=0 k128.bin objcopy128e.hex"
)
[ -z "$srec_cat" ] || commands+=("srec_cat_64K=$srec_cat k64.bin -binary -o srec64.hex -intel -obs=32")
[ -z "$other" ] || commands+=("other_64K=$other k64.bin F other64.hex"
  "other_128K_E=$other k128.bin E F other128e.hex")
declare -A wall=()
names=()
while read -r name w _; do
  wall[$name]=$w
  names+=("$name")
done < <(python3 "$alternate" "$runs" "${commands[@]}")

echo "whole process, medians of $runs alternating rounds ($work)"
for name in "${names[@]}"; do
  awk -v n="$name" -v w="${wall[$name]}" -v t="${wall[true]}" \
    'BEGIN { printf "  %-16s %6.2f ms  %+6.2f ms over /bin/true\n", n, w, w - t }'
done
over() { awk -v a="${wall[$1]}" -v t="${wall[true]}" 'BEGIN { printf "%+.2f ms", a - t }'; }
ratio() { awk -v a="${wall[$1]}" -v b="${wall[$2]}" 'BEGIN { printf "%.2f", a / b }'; }
echo "  goals                                  now     goal"
printf '    korvan 64K - /bin/true          %9s  <= +0.60 ms\n' "$(over korvan_64K)"
printf '    korvan 128K E - /bin/true       %9s  <= +0.60 ms\n' "$(over korvan_128K_E)"
printf '    objcopy 64K / korvan 64K        %9s  >  1\n' "$(ratio objcopy_64K korvan_64K)"
printf '    objcopy 128K E / korvan 128K E  %9s  >  1\n' "$(ratio objcopy_128K_E korvan_128K_E)"
if [ -n "$other" ]; then
  printf '    other 64K / korvan 64K          %9s\n' "$(ratio other_64K korvan_64K)"
  printf '    other 128K E / korvan 128K E    %9s\n' "$(ratio other_128K_E korvan_128K_E)"
fi

peak_kib() { /usr/bin/time -f %M -o rss.txt "$@" >/dev/null 2>&1; cat rss.txt; }
head -c 16777216 /dev/urandom >k16M.bin
head -c 4194304 k16M.bin >k4M.bin
echo "peak RSS (KiB, goal <= 4096)"
printf '  korvan 64K F        %6s\n' "$(peak_kib "$korvan" k64.bin F k64.hex)"
printf '  korvan 128K E F     %6s\n' "$(peak_kib "$korvan" k128.bin E F k128e.hex)"
printf '  korvan 64K X        %6s\n' "$(peak_kib "$korvan" k64.bin X)"
printf '  korvan 16M X F      %6s\n' "$(peak_kib "$korvan" k16M.bin X F k16M.hex)"
printf '  objcopy 64K         %6s\n' "$(peak_kib "$objcopy" -I binary -O ihex k64.bin objcopy64.hex)"

# Linear growth: korvan's own time (over /bin/true) on 16 MiB against 4 MiB.
big_runs=$((runs / 20 > 3 ? runs / 20 : 3))
declare -A big=()
while read -r name w _; do big[$name]=$w; done < <(python3 "$alternate" "$big_runs" \
  "true=/bin/true" "korvan_4M=$korvan k4M.bin F k4M.hex" "korvan_16M=$korvan k16M.bin F k16M.hex")
awk -v t="${big[true]}" -v a="${big[korvan_4M]}" -v b="${big[korvan_16M]}" -v r="$big_runs" \
  'BEGIN { printf "linear growth (%d rounds): 4 MiB %.1f ms, 16 MiB %.1f ms; 16 MiB / 4 MiB over /bin/true %.2f (goal about 4)\n", r, a, b, (b - t) / (a - t) }'

# Pacing: a 100-byte image makes 266 characters: 261 that W paces and 5 CRs that M paces.
head -c 100 k64.bin >pace.bin
for pause in "W 10" "W 50" "M 100"; do
  read -r letter count <<<"$pause"
  if [ "$letter" = W ]; then asked_us=$((261 * count * 100)); else asked_us=$((5 * count * 100)); fi
  start=$(date +%s%N)
  "$korvan" pace.bin F pace.hex "$letter" "$count" >/dev/null
  took_us=$((($(date +%s%N) - start) / 1000))
  awk -v p="$pause" -v a="$asked_us" -v t="$took_us" \
    'BEGIN {printf "pacing %-6s asked %8.1f ms, took %8.1f ms (%+.1f%%, process start included)\n", p, a / 1000, t / 1000, 100 * (t - a) / a}'
done
