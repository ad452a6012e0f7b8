#!/usr/bin/env bash
# The benchmark scripts answer --help with their usage line and refuse a
# malformed count with it, before they build or measure anything.
# Usage: bench_usage_test.sh SOURCE_DIR
set -euo pipefail
bench=$1/bench
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failed=0
fail() { echo "$*"; failed=1; }

# Runs "$@" and checks its status and that the usage line is where it belongs:
# on standard output for --help, on standard error for a refusal.
check() {
  local status=$1 stream=$2
  shift 2
  local got=0
  "$@" >"$out" 2>"$err" || got=$?
  [ "$got" = "$status" ] || fail "$*: status $got, not $status"
  grep -qi '^usage: ' "$stream" || fail "$*: no usage line where expected"
  ! grep -q 'Traceback' "$err" || fail "$*: a traceback"
}

for script in korvan.sh pacing.sh tabexpand.sh; do
  check 0 "$out" bash "$bench/$script" --help
  check 0 "$out" bash "$bench/$script" -h
  check 2 "$err" bash "$bench/$script" many
done
check 2 "$err" bash "$bench/tabexpand.sh" 3 big
check 0 "$out" python3 "$bench/make_source_text.py" --help
check 2 "$err" python3 "$bench/make_source_text.py"
check 2 "$err" python3 "$bench/make_source_text.py" out.txt many
check 2 "$err" python3 "$bench/make_source_text.py" out.txt -5
[ "$failed" = 0 ] && echo "the bench scripts answer with their usage"
exit "$failed"
