# Sourced by the build scripts: one place for the build folder and the cache settings.
VC_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# A fresh clone in another folder reuses the compiler cache: paths below the
# clone are hashed relative to it, and the working folder is left out.
export CCACHE_BASEDIR="$VC_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime,time_macros,pch_defines}"
VC_JOBS="${VC_JOBS:-$(nproc)}"
# Clang builds this tree in about two thirds of GCC's time (shared precompiled
# headers, faster unoptimised test code). A compiler the caller names wins;
# a build folder keeps the compiler it was first configured with.
export CC="${CC:-clang}" CXX="${CXX:-clang++}"

vc_configure_and_build() {
  local build_dir="$1"; shift
  cmake -S "$VC_ROOT" -B "$build_dir" -G Ninja "$@"
  cmake --build "$build_dir" -j "$VC_JOBS"
}

# vc_stage NAME COMMAND...: runs one stage of a build and prints its wall time
# as it ends, in a line that scripts/ci-time.sh collects ("=== NAME: 12 s ===").
vc_stage() {
  local name="$1"; shift
  local started=$SECONDS
  echo "=== $name ==="
  "$@"
  echo "=== $name: $((SECONDS - started)) s ==="
}

# vc_sanitized_build DIR: the one build of scripts/test.sh and .ci/run, with
# AddressSanitizer and UndefinedBehaviorSanitizer, in DIR.
vc_sanitized_build() {
  local build_dir="$1"
  local werror libfuzzer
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
  vc_configure_and_build "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DVC_SANITIZE=ON \
    -DVC_SANITIZE_OPTIMIZE=ON -DVC_WERROR="$werror" -DVC_TEST_SHARDS="${VC_TEST_SHARDS:-0}" \
    -DVC_LIBFUZZER="$libfuzzer" -DVC_FUZZ_COVERAGE=OFF -DVC_BUILD_BENCH=OFF
}

# The sanitizers' run-time settings every test run uses: a leak or an error
# ends the test program with its report.
vc_sanitizer_options() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
}
