#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-env.sh"
vc_stage "install" "$VC_ROOT/scripts/install-deps.sh"
build_dir="${VC_BUILD_DIR:-$VC_ROOT/build}"
# Continuous integration (CI=true) also treats every compiler warning as an error.
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi
# VC_TEST_SHARDS=N runs each test program as N processes instead of one per
# test case (CI sets it: starting thousands of processes costs most of the
# test time there).
# VC_BUILD_FUZZ=OFF leaves out the fuzz targets and their corpus replays (CI
# replays every corpus in its sanitizer pass instead).
# VC_BENCH_CHECK_ONLY=ON compiles the benchmark programs unoptimised: a check
# that they build, for a run that does not time them (CI).
vc_stage "build" vc_configure_and_build "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVC_WERROR="$werror" \
  -DVC_TEST_SHARDS="${VC_TEST_SHARDS:-0}" -DVC_BUILD_FUZZ="${VC_BUILD_FUZZ:-ON}" \
  -DVC_BENCH_CHECK_ONLY="${VC_BENCH_CHECK_ONLY:-OFF}"
vc_stage "tests" ctest --test-dir "$build_dir" --output-on-failure -j "$VC_JOBS"
