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
vc_stage "build" vc_sanitized_build "$build_dir"
vc_sanitizer_options
vc_stage "tests" ctest --test-dir "$build_dir" --output-on-failure -j "$VC_JOBS"
