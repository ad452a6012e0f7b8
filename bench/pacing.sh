#!/usr/bin/env bash
# Pacing accuracy and cost at W 1 and W 10, two ways:
#  - the pause itself: host_pause timed call by call on the clock it uses, so
#    this line shows whether a pause is ever short;
#  - the program: a 1200-byte image (2,908 characters) sent to a
#    pseudo-terminal that stands in for the serial device, the gaps timed as
#    the receiver sees them. The pseudo-terminal hands bytes to the reader a
#    little late at times, so a gap after a late byte may look short by that
#    delay; "least" shows how far.
# For each: pauses per run, overshoot per pause (medians over the runs of the
# mean and of the 99th percentile; the worst and the least single pause), pauses that came out short,
# and the CPU time (user + system) as a share of the wall time (median).
# Goals: never short, under 10% over at W 10 (100 us), W 10 at most 0.05 of a
# core.
#
# Usage: bench/pacing.sh [RUNS] [SOURCE_TREE]
#   SOURCE_TREE (default: this one) is built and measured, so that an export
#   of another commit can be measured the same way; its CMake build must have
#   the pacing_probe target (bench/CMakeLists.txt).
set -euo pipefail
usage() { echo "Usage: bench/pacing.sh [RUNS] [SOURCE_TREE]"; }
case ${1:-} in
-h | --help) usage; exit 0 ;;
esac
[[ ${1:-1} =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }
cd "$(dirname "$0")/.."
runs=${1:-5}
tree=$(cd "${2:-.}" && pwd)
build=$tree/build-pacing

cmake -S "$tree" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 4 --target korvan pacing_probe >/dev/null
korvan=$build/korvan/korvan
probe=$build/bench/pacing_probe

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 1200 /dev/urandom >"$work/pace.bin"


row() {
  # Fields from the end: pauses n overshoot mean x us p99 q us max y us min z us short s cpu/wall c
  local what=$1 lines=$2
  awk -v what="$what" '
    { n[NR] = $(NF-17); mean[NR] = $(NF-14); p99[NR] = $(NF-11); if (NR == 1 || $(NF-8) > worst) worst = $(NF-8)
      if (NR == 1 || $(NF-5) < least) least = $(NF-5); short += $(NF-2); cpu[NR] = $NF }
    function med(a,   k, i, j, t) { k = NR; for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++)
      if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }; return a[int((k + 1) / 2)] }
    END { printf "%-10s %7s %10.1f %10.1f %10.1f %10.1f %7d %9.3f\n", what, med(n), med(mean), med(p99), worst, least, short, med(cpu) }' \
    <<<"$lines"
}

printf '%-10s %7s %10s %10s %10s %10s %7s %9s\n' "" pauses "mean (us)" "p99 (us)" "worst (us)" "least (us)" short cpu/wall
# As many pauses as the run at W takes: its characters less the 39 CRs.
for w in 1 10; do
  row "pause $w" "$(for ((i = 0; i < runs; i++)); do "$probe" pause "$w" 2869; done)"
done
for w in 1 10; do
  row "run W $w" "$(for ((i = 0; i < runs; i++)); do "$probe" run "$korvan" "$work/pace.bin" "$w" 0; done)"
done
