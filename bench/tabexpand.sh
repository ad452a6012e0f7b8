#!/usr/bin/env bash
# Times tabexpand against the system's `expand -t 4` on a ~100 MB source-like
# text with tabs, side by side: the commands alternate and each reports the
# median of RUNS. An I/O floor, dd copying as many bytes as tabexpand writes,
# is measured in the same rounds. Also reports peak resident memory, and the
# cost of showing the marks on a terminal: a 20 MB copy run under script(1)
# with its marks on the terminal against the same run with them redirected.
#
# Usage: bench/tabexpand.sh [runs] [size_in_bytes] [other_tabexpand]
# With other_tabexpand (for example a build of an earlier commit), that binary
# is timed in the same rounds as well.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-9}
size=${2:-100000000}
other=${3:-}
build=build-bench-tabexpand

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 4 --target tabexpand >/dev/null
program=$PWD/$build/tabexpand/tabexpand
expand=$(command -v expand) || { echo "expand is not installed" >&2; exit 1; }
[ -z "$other" ] || other=$(realpath "$other")

data=$PWD/$build/data
mkdir -p "$data"
if [ ! -f "$data/big.txt" ] || [ "$(stat -c %s "$data/big.txt")" != "$size" ]; then
  python3 bench/make_source_text.py "$data/big.txt" "$size"
fi
mid_size=$((size / 5))
if [ ! -f "$data/mid.txt" ] || [ "$(stat -c %s "$data/mid.txt")" != "$mid_size" ]; then
  head -c "$mid_size" "$data/big.txt" >"$data/mid.txt"
fi
cd "$data"

# Microseconds of one run of a command line, run by this shell (no shell of
# its own, whose start would count).
time_us() {
  local start end
  start=$(date +%s%N)
  eval "$1" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak_kib() { /usr/bin/time -f %M -o rss.txt "$@" >/dev/null 2>&1; cat rss.txt; }

"$program" big.txt >/dev/null # warm the page cache and make big.tab
declare -A cmd=(
  [tabexpand]="'$program' big.txt"
  [expand]="'$expand' -t 4 big.txt >out"
  [floor]="dd if=big.tab of=floor.out bs=1M"
  [terminal]="script -qec \"'$program' mid.txt\" /dev/null"
  [redirected]="script -qec \"'$program' mid.txt >/dev/null\" /dev/null"
)
names=(tabexpand expand floor terminal redirected)
if [ -n "$other" ]; then
  mkdir -p other
  cp big.txt other/ 2>/dev/null || true
  cmd[other]="'$other' other/big.txt"
  cmd[other_terminal]="script -qec \"'$other' mid.txt\" /dev/null"
  names+=(other other_terminal)
fi
declare -A times
for _ in $(seq "$runs"); do
  for name in "${names[@]}"; do times[$name]+="$(time_us "${cmd[$name]}") "; done
done

# The generated text holds nothing that tabexpand treats differently from
# expand (no CR, 0x1A, zero bytes or long lines), so the outputs must agree.
tr -d '\r' <big.tab | cmp -s - out || { echo "outputs differ" >&2; exit 1; }

declare -A med
for name in "${names[@]}"; do med[$name]=$(echo "${times[$name]}" | tr ' ' '\n' | grep . | median); done
ratio() { awk -v a="${med[$1]}" -v b="${med[$2]}" 'BEGIN { printf "%.3f", a / b }'; }

echo "input: $(stat -c %s big.txt) bytes, $(wc -l <big.txt) lines; output $(stat -c %s big.tab) bytes;" \
  "$runs rounds, alternating"
for name in "${names[@]}"; do printf '%-15s median %9.1f ms\n' "$name" "$(echo "${med[$name]} / 1000" | bc -l)"; done
echo "tabexpand / expand:            $(ratio tabexpand expand) (goal at most 0.25)"
echo "floor (dd) / expand:           $(ratio floor expand)"
echo "tabexpand / floor:             $(ratio tabexpand floor)"
echo "marks on a terminal / not:     $(ratio terminal redirected) (20 MB; goal at most 1.5)"
if [ -n "$other" ]; then
  echo "other / expand:                $(ratio other expand)"
  echo "other, marks on a terminal / tabexpand redirected: $(ratio other_terminal redirected)"
fi
echo "peak RSS of tabexpand: $(peak_kib "$program" big.txt) KiB (goal at most 4096);" \
  "of expand: $(peak_kib "$expand" -t 4 big.txt) KiB"
