#!/usr/bin/env bash
# Times tabexpand against the system's `expand -t 4` on a ~100 MB source-like
# text with tabs, and against the I/O floor: bench/io_floor, one process that
# reads the text in tabexpand's 512 KiB transfers and writes as many bytes as
# tabexpand's output in 512 KiB writes, interleaved, with no expansion at all.
# The commands alternate (bench/alternate.py), each reporting the median of
# RUNS rounds of its wall-clock time, its CPU time and the CPUs it kept busy
# ((user + system) / wall), and each time is given against the floor. The
# rounds run on tmpfs (/dev/shm) when it is there and in the build folder on
# the working file system, once on a quiet machine and once more with four
# busy loops running beside them. Also reports the peak resident memory, the
# cost of a small file (20 KB) against /bin/true, and the cost of showing the
# marks on a terminal: a 20 MB copy run under script(1) with its marks on the
# terminal against the same run with them redirected.
#
# Usage: bench/tabexpand.sh [runs] [size_in_bytes] [other_tabexpand]
# With other_tabexpand (for example a build of an earlier commit), that binary
# is timed in the same rounds as well and given against this one.
set -euo pipefail
usage() { echo "Usage: bench/tabexpand.sh [RUNS] [SIZE_IN_BYTES] [OTHER_TABEXPAND]"; }
case ${1:-} in
-h | --help) usage; exit 0 ;;
esac
[[ ${1:-1} =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }
[[ ${2:-1} =~ ^[0-9]+$ ]] || { usage >&2; exit 2; }
cd "$(dirname "$0")/.."

runs=${1:-15}
size=${2:-100000000}
other=${3:-}
build=build-bench-tabexpand

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 4 --target tabexpand io_floor >/dev/null
program=$PWD/$build/tabexpand/tabexpand
io_floor=$PWD/$build/bench/io_floor
alternate=$PWD/bench/alternate.py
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
[ -f "$data/small.txt" ] || head -c 20000 "$data/big.txt" >"$data/small.txt"

places=()
[ -d /dev/shm ] && [ -w /dev/shm ] && places+=("tmpfs:$(mktemp -d /dev/shm/tabexpand-bench.XXXXXX)")
places+=("working folder:$data")
busy=()
cleanup() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ "${places[0]#*:}" = "$data" ] || rm -rf "${places[0]#*:}"
}
trap cleanup EXIT

peak_kib() { /usr/bin/time -f %M -o rss.txt "$@" >/dev/null 2>&1; cat rss.txt; }

# One set of alternating rounds in the current folder; $1 names the machine's state.
measure() {
  local state=$1 label=$2 tab_bytes
  tab_bytes=$(stat -c %s big.tab)
  local commands=(
    "tabexpand=$program big.txt"
    "io_floor=$io_floor big.txt floor.out $tab_bytes 524288 524288"
    "expand=$expand -t 4 big.txt >out"
  )
  [ -z "$other" ] || commands+=("other=$other other/big.txt")
  declare -A wall=() cpus=() user=() sys=()
  local name w u s c
  while read -r name w u s c; do
    wall[$name]=$w user[$name]=$u sys[$name]=$s cpus[$name]=$c
  done < <(python3 "$alternate" "$runs" "${commands[@]}")
  # The generated text holds nothing that tabexpand treats differently from
  # expand (no CR, 0x1A, zero bytes or long lines), so the outputs must agree.
  tr -d '\r' <big.tab | cmp -s - out || { echo "outputs differ" >&2; exit 1; }

  echo "$label, $state ($PWD): input $(stat -c %s big.txt) bytes, $(wc -l <big.txt) lines;" \
    "output $tab_bytes bytes; $runs rounds, alternating"
  for name in tabexpand ${other:+other} io_floor expand; do
    awk -v n="$name" -v w="${wall[$name]}" -v u="${user[$name]}" -v s="${sys[$name]}" \
      -v c="${cpus[$name]}" -v f="${wall[io_floor]}" \
      'BEGIN { printf "  %-10s median %7.1f ms (user %6.1f, system %6.1f)  %5.2f CPUs  %5.2f x floor\n", n, w, u, s, c, w / f }'
  done
  ratio() { awk -v a="${wall[$1]}" -v b="${wall[$2]}" 'BEGIN { printf "%.3f", a / b }'; }
  echo "  tabexpand / io floor:          $(ratio tabexpand io_floor) (goal at most 1.3)"
  echo "  expand / tabexpand:            $(ratio expand tabexpand) (goal at least 2.5)"
  [ -z "$other" ] || echo "  other / tabexpand:             $(ratio other tabexpand) (goal at least 0.95)"
}

for state in quiet busy; do
  if [ "$state" = busy ]; then
    for _ in 1 2 3 4; do
      (while :; do :; done) &
      busy+=("$!")
    done
  fi
  for place in "${places[@]}"; do
    label=${place%%:*}
    cd "${place#*:}"
    [ -f big.txt ] || cp "$data/big.txt" "$data/mid.txt" "$data/small.txt" .
    "$program" big.txt >/dev/null # warm the page cache and make big.tab
    if [ -n "$other" ]; then
      mkdir -p other
      [ -f other/big.txt ] || cp big.txt other/
    fi
    measure "$state" "$label"
  done
done
for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
busy=()

# Quiet again: memory, a small file, the marks on a terminal.
cd "${places[0]#*:}"
echo "peak RSS of tabexpand: $(peak_kib "$program" big.txt) KiB (goal at most 4096);" \
  "of expand: $(peak_kib "$expand" -t 4 big.txt) KiB"
python3 "$alternate" 300 "tabexpand=$program small.txt" "true=/bin/true" |
  awk '{ w[$1] = $2 } END { printf "20 KB file: tabexpand %.2f ms, /bin/true %.2f ms, difference %.2f ms (goal at most 0.2)\n", w["tabexpand"], w["true"], w["tabexpand"] - w["true"] }'
python3 "$alternate" "$runs" "terminal=script -qec \"'$program' mid.txt\" /dev/null" \
  "redirected=script -qec \"'$program' mid.txt >/dev/null\" /dev/null" |
  awk '{ w[$1] = $2 } END { printf "marks on a terminal / not: %.3f (20 MB; goal at most 1.5)\n", w["terminal"] / w["redirected"] }'
