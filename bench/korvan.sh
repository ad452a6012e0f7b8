#!/usr/bin/env bash
# Times korvan against objcopy and srec_cat on a 16 MB random image, side by
# side: the commands alternate, and each reports the median of RUNS. Beside
# them, korvan's console run redirected to a file, and the I/O floor measured
# in the same rounds: bench/io_floor, one process that reads the image in
# korvan's 256 KiB blocks and writes as many bytes as the hex file holds in
# korvan's 256 KiB writes, interleaved, with no encoding at all. Each tool's
# time is given against the floor. The rounds run on tmpfs (/dev/shm) when it
# is there, and in the build folder on the working file system as well.
# Then the peak resident memory, and the pacing against the time asked.
# With OTHER_KORVAN (for example a build of an earlier commit), that binary's
# F run is timed in the same rounds and given against this one.
# Usage: bench/korvan.sh [RUNS] [OTHER_KORVAN]
set -euo pipefail
usage() { echo "Usage: bench/korvan.sh [RUNS] [OTHER_KORVAN]"; }
case ${1:-} in
-h | --help) usage; exit 0 ;;
esac
[[ ${1:-1} =~ ^[1-9][0-9]*$ ]] || { usage >&2; exit 2; }
cd "$(dirname "$0")/.."
runs=${1:-11}
other=${2:-}
[ -z "$other" ] || other=$(realpath "$other")
build=$PWD/build-bench

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j 4 --target korvan io_floor >/dev/null
korvan=$build/korvan/korvan
io_floor=$build/bench/io_floor
srec_cat=$(command -v srec_cat || true)
objcopy=$(command -v objcopy || true)

places=()
[ -d /dev/shm ] && [ -w /dev/shm ] && places+=("tmpfs:$(mktemp -d /dev/shm/korvan-bench.XXXXXX)")
mkdir -p "$build/work"
places+=("working folder:$(mktemp -d "$build/work/korvan-bench.XXXXXX")")
cleanup() { for place in "${places[@]}"; do rm -rf "${place#*:}"; done; }
trap cleanup EXIT

median() { tr ' ' '\n' | grep . | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

head -c 16777216 /dev/urandom >"${places[0]#*:}/img.bin"
for place in "${places[@]}"; do
  label=${place%%:*}
  cd "${place#*:}"
  [ -f img.bin ] || cp "${places[0]#*:}/img.bin" .
  "$korvan" img.bin F img.hex >/dev/null 2>&1
  hex_bytes=$(stat -c %s img.hex)

  declare -A cmd=(
    [korvan_F]="$korvan img.bin F img.hex"
    [korvan_X]="$korvan img.bin X"
    [io_floor]="$io_floor img.bin floor.hex $hex_bytes 262144 262144"
  )
  names=(korvan_F korvan_X io_floor)
  if [ -n "$other" ]; then
    cmd[other_F]="$other img.bin F other.hex"
    names+=(other_F)
  fi
  if [ -n "$objcopy" ]; then
    cmd[objcopy]="$objcopy -I binary -O ihex img.bin objcopy.hex"
    names+=(objcopy)
  fi
  if [ -n "$srec_cat" ]; then
    cmd[srec_cat]="$srec_cat img.bin -binary -o srec.hex -intel -obs=32"
    names+=(srec_cat)
  fi
  declare -A times=()
  for ((i = 0; i < runs; i++)); do
    for name in "${names[@]}"; do
      start=$(date +%s%N)
      ${cmd[$name]} >out.txt 2>/dev/null
      end=$(date +%s%N)
      times[$name]+="$(((end - start) / 1000)) "
    done
  done
  declare -A med=()
  for name in "${names[@]}"; do med[$name]=$(echo "${times[$name]}" | median); done
  ratio() { awk -v a="${med[$1]}" -v b="${med[$2]}" 'BEGIN {printf "%.3f", a / b}'; }

  echo "$label ($PWD): medians of $runs alternating runs, 16 MB random image, $hex_bytes bytes of hex"
  for name in "${names[@]}"; do
    awk -v n="$name" -v t="${med[$name]}" -v f="${med[io_floor]}" \
      'BEGIN {printf "  %-9s %9.1f ms  %6.2f x floor\n", n, t / 1000, t / f}'
  done
  echo "  ratios                        now    goal"
  printf '    korvan F / io floor       %6s  <= 1.10 on tmpfs\n' "$(ratio korvan_F io_floor)"
  printf '    korvan X / io floor       %6s\n' "$(ratio korvan_X io_floor)"
  [ -z "$objcopy" ] || printf '    objcopy / korvan F        %6s  >= 3.5\n' "$(ratio objcopy korvan_F)"
  [ -z "$srec_cat" ] || printf '    srec_cat / korvan F       %6s\n' "$(ratio srec_cat korvan_F)"
  printf '    korvan X / korvan F       %6s  <= 1.5\n' "$(ratio korvan_X korvan_F)"
  [ -z "$other" ] || printf '    other F / korvan F        %6s\n' "$(ratio other_F korvan_F)"
  unset cmd times med
done
cd "${places[0]#*:}"

cat img.bin img.bin img.bin img.bin >img64.bin
echo "peak RSS (KiB)       16 MB    64 MB   (goal <= 4096)"
for run in "F img.hex" "X" "X F img.hex"; do
  # shellcheck disable=SC2086
  printf '  korvan %-12s %6s   %6s\n' "$run" "$(peak_kib "$korvan" img.bin $run)" \
    "$(peak_kib "$korvan" img64.bin $run)"
done
[ -z "$objcopy" ] || printf '  objcopy             %6s\n' "$(peak_kib "$objcopy" -I binary -O ihex img.bin o.hex)"
[ -z "$srec_cat" ] || printf '  srec_cat            %6s\n' \
  "$(peak_kib "$srec_cat" img.bin -binary -o s.hex -intel -obs=32)"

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
