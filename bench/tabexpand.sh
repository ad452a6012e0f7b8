#!/usr/bin/env bash
# Times tabexpand against the system's `expand -t 4` on a ~100 MB source-like
# text with tabs: both run in turn, alternating, and the medians of the wall
# times and of the peak resident set sizes are reported with their ratio.
#
# Usage: bench/tabexpand.sh [runs] [size_in_bytes]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-9}
size=${2:-100000000}
build=build
data=$build/bench

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target tabexpand >/dev/null
program=$PWD/$build/tabexpand/tabexpand

mkdir -p "$data"
if [ ! -f "$data/big.txt" ] || [ "$(stat -c %s "$data/big.txt")" != "$size" ]; then
  python3 bench/make_source_text.py "$data/big.txt" "$size"
fi
cd "$data"

# One run of a command with its standard output sent to the file named first:
# prints "microseconds peak_kib".
measure() {
  local into=$1 start end
  shift
  start=$(date +%s%N)
  /usr/bin/time -f %M -o rss.txt "$@" >"$into"
  end=$(date +%s%N)
  printf '%s %s\n' "$(( (end - start) / 1000 ))" "$(cat rss.txt)"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >tabexpand.runs
: >expand.runs
measure /dev/null "$program" big.txt >/dev/null # warm the page cache
for _ in $(seq "$runs"); do
  measure /dev/null "$program" big.txt >>tabexpand.runs
  measure out expand -t 4 big.txt >>expand.runs
done

# The generated text holds nothing that tabexpand treats differently from
# expand (no CR, 0x1A, zero bytes or long lines), so the outputs must agree.
tr -d '\r' <big.tab | cmp -s - out || { echo "outputs differ" >&2; exit 1; }

te_us=$(cut -d' ' -f1 tabexpand.runs | median)
ex_us=$(cut -d' ' -f1 expand.runs | median)
te_kib=$(cut -d' ' -f2 tabexpand.runs | median)
ex_kib=$(cut -d' ' -f2 expand.runs | median)
te_max=$(cut -d' ' -f2 tabexpand.runs | sort -n | tail -1)

echo "input: $(stat -c %s big.txt) bytes, $(wc -l <big.txt) lines; $runs runs each, alternating"
printf '%-12s %10s %14s\n' program "median s" "peak RSS KiB"
printf '%-12s %10.3f %14s\n' tabexpand "$(echo "$te_us / 1000000" | bc -l)" "$te_kib (max $te_max)"
printf '%-12s %10.3f %14s\n' "expand -t 4" "$(echo "$ex_us / 1000000" | bc -l)" "$ex_kib"
printf 'time ratio tabexpand / expand: %.2f (goal at most 0.50)\n' "$(echo "$te_us / $ex_us" | bc -l)"
printf 'peak RSS of tabexpand: %.2f MiB (goal at most 4 MiB)\n' "$(echo "$te_max / 1024" | bc -l)"
