#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them side by side, each on
# its seed corpus for SECONDS (default 60). Fails when any of them finds a
# crash or a broken check; the input that caused it is left in the build
# folder as crash-*, and each target's log as build-fuzz/logs/TARGET.log.
# Usage: tests/fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFUZZ=ON -DBUILD_TESTING=OFF -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" _fuzz.cpp)"); done
fi

mkdir -p build-fuzz/logs
pids=()
echo "== fuzzing ${targets[*]} side by side for ${seconds}s"
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target"
  # Standard output and error carry the programs' own messages: closed.
  (cd build-fuzz && exec ./tests/fuzz/"${target}"_fuzz -max_total_time="$seconds" -close_fd_mask=3 \
    -print_final_stats=1 "corpus/$target" "../tests/fuzz/corpus/$target") \
    >"build-fuzz/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || failed+=("${targets[$i]}")
done
for target in "${targets[@]}"; do
  echo "== $target"
  tail -n 12 "build-fuzz/logs/$target.log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz target(s) ${failed[*]} failed; see build-fuzz/logs/ and build-fuzz/crash-*"
  exit 1
fi
