#!/usr/bin/env bash
# repeat-under-load.sh against stand-in test programs: a program that ends
# without a "[  FAILED  ] Suite.Test (N ms)" line (a sanitizer abort, a
# crash, a parameterised test's failure) still gets its summary line, the
# programs after it still run, and the script fails. A script stopped with
# SIGTERM leaves nothing it started running.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
mkdir -p "$build/tests"
stand_in() { printf '#!/bin/bash\n%s\n' "$2" >"$build/tests/$1"; chmod +x "$build/tests/$1"; }
stand_in crashes 'echo "[ RUN      ] S.T"; echo "AddressSanitizer: SEGV" >&2; exit 1'
stand_in param_fails 'echo "[  FAILED  ] P/S.T/0, where GetParam() = 1 (0 ms)"; exit 1'
stand_in passes 'echo "[       OK ] S.T (1 ms)"'
# Runs until it is stopped; says where it runs first.
stand_in endless 'touch "$(dirname "$0")/started-$$"; while :; do sleep 0.1; done'
cp "$build/tests/endless" "$build/tests/endless_beside"
# The processors this test may use, whatever the machine.
cores=$(taskset -pc $$ | sed 's/.*: //')
failed=0
check() { if ! eval "$2"; then echo "FAIL: $1" >&2; failed=1; fi; }
# Waits up to 20 s for a condition.
within() {
  local tries=200
  until eval "$1"; do
    tries=$((tries - 1))
    if [ "$tries" -eq 0 ]; then return 1; fi
    sleep 0.1
  done
}

out=$(VC_BUILD_DIR="$build" "$root/scripts/repeat-under-load.sh" --no-build --cores "$cores" --repeat 1 \
  crashes param_fails passes 2>&1)
status=$?
check "exit status 1 (was $status)" '[ "$status" -eq 1 ]'
for program in crashes param_fails passes; do
  check "a summary line for $program in: $out" 'grep -q "^$program: 1 repeats" <<<"$out"'
done
check "the parameterised case named in: $out" 'grep -q "^param_fails: .*failures: P/S.T/0 x1" <<<"$out"'

# An endless program runs, another beside it.
VC_BUILD_DIR="$build" setsid "$root/scripts/repeat-under-load.sh" --no-build --cores "$cores" --repeat 1 \
  endless endless_beside >/dev/null 2>&1 &
script=$!
check "both runs started" 'within "[ \$(ls \"$build/tests\" | grep -c ^started-) -ge 2 ]"'
kill -TERM "$script"
wait "$script"
check "no process of the script left after SIGTERM (left: $(pgrep -s "$script" | tr '\n' ' '))" \
  'within "! pgrep -s $script >/dev/null"'
pkill -s "$script" 2>/dev/null
exit "$failed"
