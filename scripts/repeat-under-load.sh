#!/usr/bin/env bash
# Runs test programs again and again on a small busy machine, where a test
# that fails now and then shows itself: each program named runs with
# --gtest_repeat=N on two cores while another of them (the next in the list,
# started again whenever it ends) runs beside it on the same cores. The
# programs come from the sanitizer build that .ci/run makes (build-test/, or
# VC_BUILD_DIR), brought up to date first. Ends with a line per program, its
# repeats, its test cases and its failures, and fails when any failed; every
# run's whole output stays in the log folder it names.
#   repeat-under-load.sh [--repeat N] [--cores LIST] [--no-build] [PROGRAM...]
# Without programs: every program test (vc_tests_program_*) and the
# end-to-end programs. --cores defaults to 0,1.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-env.sh"
repeat=5
cores=0,1
build=yes
programs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat="$2"; shift ;;
    --cores) cores="$2"; shift ;;
    --no-build) build=no ;;
    -*) echo "usage: repeat-under-load.sh [--repeat N] [--cores LIST] [--no-build] [PROGRAM...]" >&2; exit 2 ;;
    *) programs+=("$1") ;;
  esac
  shift
done
if [ ${#programs[@]} -eq 0 ]; then
  programs=(vc_tests_program_login vc_tests_program_documents vc_tests_program_messages
            vc_tests_program_backup vc_tests_program_users vc_tests_program_administration
            vc_tests_end_to_end vc_tests_end_to_end_documents)
fi

build_dir="${VC_BUILD_DIR:-$VC_ROOT/build-test}"
if [ "$build" = yes ]; then
  "$VC_ROOT/scripts/install-deps.sh" libclang-rt-14-dev
  CI=true VC_TEST_SHARDS="${VC_TEST_SHARDS:-4}" vc_sanitized_build "$build_dir"
fi
vc_sanitizer_options
# As CTest runs them: in the tests' build folder, on Qt's offscreen platform.
export QT_QPA_PLATFORM=offscreen VC_SOURCE_DIR="$VC_ROOT"
tests_dir="$build_dir/tests"
logs="$build_dir/repeat-under-load/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$logs"
for program in "${programs[@]}"; do
  if [ ! -x "$tests_dir/$program" ]; then
    echo "repeat-under-load: no test program $tests_dir/$program" >&2
    exit 2
  fi
done

# The companion runs until the stop file appears, each of its runs logged.
companion() {
  local program="$1" stop="$2" run=0
  while [ ! -e "$stop" ]; do
    run=$((run + 1))
    (cd "$tests_dir" && taskset -c "$cores" "./$program") >"$logs/beside-$program-$run.log" 2>&1 ||
      echo "$program (beside): run $run failed" >>"$logs/beside-failures"
  done
}

# Ends a process and everything below it, the parent first: the companion's
# loop must not start another run when its current one ends.
stop_tree() {
  local pid="$1" child
  local children
  children=$(pgrep -P "$pid" || true)
  kill -TERM "$pid" 2>/dev/null || true
  for child in $children; do stop_tree "$child"; done
}
companion_pid=
main_pid=
# However the script ends (done, Ctrl-C, a plain kill), nothing it started
# runs on.
trap 'for pid in $companion_pid $main_pid; do stop_tree "$pid"; done' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A failed case's line as Google Test prints it, a parameterised one too.
failure_line='^\[  FAILED  \] [^ ]+\.[^ ]+( \(|, where )'

failed=0
summary=()
for index in "${!programs[@]}"; do
  program="${programs[$index]}"
  beside="${programs[$(((index + 1) % ${#programs[@]}))]}"
  if [ "$beside" = "$program" ]; then beside=vc_tests_program_documents; fi
  stop="$logs/stop-$program"
  companion "$beside" "$stop" &
  companion_pid=$!
  log="$logs/$program.log"
  echo "repeat-under-load: $program x$repeat on cores $cores beside $beside ($log)"
  status=0
  # In the background, so that a signal to the script is handled at once.
  (cd "$tests_dir" && taskset -c "$cores" "./$program" --gtest_repeat="$repeat") >"$log" 2>&1 &
  main_pid=$!
  wait "$main_pid" || status=$?
  main_pid=
  touch "$stop"
  wait "$companion_pid"
  companion_pid=
  passed=$(grep -c '^\[       OK \]' "$log" || true)
  failures=$(grep -cE "$failure_line" "$log" || true)
  line="$program: $repeat repeats, $passed cases passed, $failures failed, exit $status"
  if [ "$status" -ne 0 ] || [ "$failures" -ne 0 ]; then
    failed=1
    # A crash or a sanitizer's report names no failed case: the log says more.
    names=$({ grep -E "$failure_line" "$log" || true; } | awk '{sub(/,$/, "", $4); print $4}' | sort | uniq -c |
      awk '{printf "%s%s x%s", sep, $2, $1; sep=", "}')
    line="$line; failures: ${names:-none named, see the log}"
  fi
  summary+=("$line")
done

echo "=== repeat under load (cores $cores; logs in $logs) ==="
printf '%s\n' "${summary[@]}"
if [ -s "$logs/beside-failures" ]; then
  failed=1
  cat "$logs/beside-failures"
fi
exit "$failed"
