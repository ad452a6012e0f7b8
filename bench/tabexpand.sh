#!/usr/bin/env bash
# Times tabexpand against the system's `expand -t 4` on a ~100 MB source-like
# text with tabs, side by side: the commands alternate and each reports the
# median of RUNS. The I/O floor is measured in the same rounds: bench/io_floor,
# one process that reads the text in tabexpand's 512 KiB transfers and writes
# as many bytes as tabexpand's output in 512 KiB writes, interleaved, with no
# expansion at all; each time is given against it. The rounds run on tmpfs
# (/dev/shm) when it is there, and in the build folder on the working file
# system as well. Also reports peak resident memory, and the cost of showing
# the marks on a terminal: a 20 MB copy run under script(1) with its marks on
# the terminal against the same run with them redirected.
#
# Usage: bench/tabexpand.sh [RUNS] [SIZE_IN_BYTES] [OTHER_TABEXPAND]
# With OTHER_TABEXPAND (for example a build of an earlier commit), that binary
# is timed in the same rounds as well.
set -euo pipefail
usage() { echo "Usage: bench/tabexpand.sh [RUNS] [SIZE_IN_BYTES] [OTHER_TABEXPAND]"; }
case ${1:-} in
-h | --help) usage; exit 0 ;;
esac
[[ ${1:-1} =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }
[[ ${2:-1} =~ ^[0-9]+$ ]] || { usage >&2; exit 2; }
cd "$(dirname "$0")/.."

runs=${1:-9}
size=${2:-100000000}
other=${3:-}
build=build-bench-tabexpand

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 4 --target tabexpand io_floor >/dev/null
program=$PWD/$build/tabexpand/tabexpand
io_floor=$PWD/$build/bench/io_floor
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

places=()
[ -d /dev/shm ] && [ -w /dev/shm ] && places+=("tmpfs:$(mktemp -d /dev/shm/tabexpand-bench.XXXXXX)")
places+=("working folder:$data")
trap 'rm -rf "${places[0]#*:}"' EXIT
[ "${places[0]#*:}" != "$data" ] || trap - EXIT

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

for place in "${places[@]}"; do
  label=${place%%:*}
  cd "${place#*:}"
  [ -f big.txt ] || cp "$data/big.txt" "$data/mid.txt" .
  "$program" big.txt >/dev/null # warm the page cache and make big.tab
  tab_bytes=$(stat -c %s big.tab)
  declare -A cmd=(
    [tabexpand]="'$program' big.txt"
    [expand]="'$expand' -t 4 big.txt >out"
    [io_floor]="'$io_floor' big.txt floor.out $tab_bytes 524288 524288"
  )
  names=(tabexpand expand io_floor)
  if [ "$label" = tmpfs ] || [ ${#places[@]} = 1 ]; then
    cmd[terminal]="script -qec \"'$program' mid.txt\" /dev/null"
    cmd[redirected]="script -qec \"'$program' mid.txt >/dev/null\" /dev/null"
    names+=(terminal redirected)
  fi
  if [ -n "$other" ]; then
    mkdir -p other
    cp big.txt other/ 2>/dev/null || true
    cmd[other]="'$other' other/big.txt"
    names+=(other)
  fi
  declare -A times=()
  for _ in $(seq "$runs"); do
    for name in "${names[@]}"; do times[$name]+="$(time_us "${cmd[$name]}") "; done
  done

  # The generated text holds nothing that tabexpand treats differently from
  # expand (no CR, 0x1A, zero bytes or long lines), so the outputs must agree.
  tr -d '\r' <big.tab | cmp -s - out || { echo "outputs differ" >&2; exit 1; }

  declare -A med=()
  for name in "${names[@]}"; do med[$name]=$(echo "${times[$name]}" | tr ' ' '\n' | grep . | median); done
  ratio() { awk -v a="${med[$1]}" -v b="${med[$2]}" 'BEGIN { printf "%.3f", a / b }'; }

  echo "$label ($PWD): input $(stat -c %s big.txt) bytes, $(wc -l <big.txt) lines; output $tab_bytes bytes;" \
    "$runs rounds, alternating"
  for name in "${names[@]}"; do
    awk -v n="$name" -v t="${med[$name]}" -v f="${med[io_floor]}" \
      'BEGIN { printf "  %-15s median %9.1f ms  %6.2f x floor\n", n, t / 1000, t / f }'
  done
  echo "  tabexpand / io floor:          $(ratio tabexpand io_floor) (goal at most 1.15 on tmpfs)"
  echo "  expand / io floor:             $(ratio expand io_floor)"
  echo "  expand / tabexpand:            $(ratio expand tabexpand) (goal at least 4)"
  [ -z "${med[terminal]:-}" ] ||
    echo "  marks on a terminal / not:     $(ratio terminal redirected) (20 MB; goal at most 1.5)"
  [ -z "$other" ] || echo "  other / tabexpand:             $(ratio other tabexpand)"
  [ "$label" != tmpfs ] || echo "  peak RSS of tabexpand: $(peak_kib "$program" big.txt) KiB (goal at most 4096);" \
    "of expand: $(peak_kib "$expand" -t 4 big.txt) KiB"
  unset cmd times med
done
