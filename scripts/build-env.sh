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
