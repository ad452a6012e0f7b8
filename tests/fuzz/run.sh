#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its seed corpus for
# SECONDS (default 60). Fails on the first crash or broken check; the input
# that caused it is left in the build folder as crash-*.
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

for target in "${targets[@]}"; do
  work=build-fuzz/corpus/$target
  mkdir -p "$work"
  echo "== fuzzing $target for ${seconds}s"
  # Standard output and error carry the programs' own messages: closed.
  (cd build-fuzz && ./tests/fuzz/"${target}"_fuzz -max_total_time="$seconds" -close_fd_mask=3 \
    -print_final_stats=1 "corpus/$target" "../tests/fuzz/corpus/$target") 2>&1 | tail -n 12 || {
    echo "fuzz target $target failed; see build-fuzz/crash-*"
    exit 1
  }
done
