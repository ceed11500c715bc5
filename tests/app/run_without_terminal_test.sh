#!/usr/bin/env bash
# `make run` started from a script (no display, no terminal) says in one line
# what it needs, prints nothing else and does not fail.
# run_without_terminal_test.sh RUN_SCRIPT
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
env -u DISPLAY "$1" </dev/null >"$work/out" 2>"$work/err" || status=$?
fail() {
  echo "run_without_terminal: $*" >&2
  exit 1
}
[ $status -eq 0 ] || fail "exit status $status"
[ ! -s "$work/out" ] || fail "standard output is not empty: $(cat "$work/out")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "standard error is not one line: $(cat "$work/err")"
grep -q 'needs a terminal' "$work/err" || fail "the line does not say what it needs: $(cat "$work/err")"
grep -q 'fennick-cli EXPRESSION TEXT' "$work/err" || fail "the line does not say how to search from a script"
