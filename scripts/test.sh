#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test and fuzz corpus under them.
# One build serves all the tests: a second, unsanitised build of the same
# sources would double the compile time and check less. scripts/run.sh builds
# the program itself, optimised, in build/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-env.sh"
# clang's sanitizer run-time libraries come in a package of their own.
vc_stage "install" "$VC_ROOT/scripts/install-deps.sh" libclang-rt-14-dev
build_dir="${VC_BUILD_DIR:-$VC_ROOT/build-test}"
# Continuous integration (CI=true) also treats every compiler warning as an error.
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
# With clang the fuzz targets link with libFuzzer (without coverage feedback,
# which only a fuzzing run uses) and CTest replays their seed corpora through
# it; another compiler replays them through a small driver.
libfuzzer=OFF
if "$CXX" --version 2>/dev/null | grep -q clang; then libfuzzer=ON; fi
# VC_SANITIZE_OPTIMIZE compiles the code under test at -O1 (the tests
# themselves at -O0). VC_TEST_SHARDS=N runs each test program as N processes
# instead of one per test case (CI sets it: starting thousands of processes
# costs most of the test time there). The benchmarks are left to the
# optimised build of scripts/run.sh: timed here they would measure the
# sanitizers, and building them as well would cost a quarter more.
vc_stage "build" vc_configure_and_build "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DVC_SANITIZE=ON \
  -DVC_SANITIZE_OPTIMIZE=ON -DVC_WERROR="$werror" -DVC_TEST_SHARDS="${VC_TEST_SHARDS:-0}" \
  -DVC_LIBFUZZER="$libfuzzer" -DVC_FUZZ_COVERAGE=OFF -DVC_BUILD_BENCH=OFF
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
vc_stage "tests" ctest --test-dir "$build_dir" --output-on-failure -j "$VC_JOBS"
