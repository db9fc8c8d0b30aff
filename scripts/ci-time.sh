#!/usr/bin/env bash
# Times the CI as a small machine runs it: a fresh clone of the committed tree,
# .ci/run pinned to two cores, the compiler cache off. Prints each stage's wall
# time and the total, and keeps the whole log.
#   ci-time.sh [--warm] [--cores LIST] [--keep] [REVISION]
# --warm leaves the compiler cache on (run it twice: the second run is the warm
# figure); --cores picks other processors for taskset (default 0,1); --keep
# leaves the clone in place. REVISION defaults to HEAD.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-env.sh"
cores=0,1
warm=no
keep=no
revision=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --warm) warm=yes ;;
    --cores) cores="$2"; shift ;;
    --keep) keep=yes ;;
    -*) echo "usage: ci-time.sh [--warm] [--cores LIST] [--keep] [REVISION]" >&2; exit 2 ;;
    *) revision="$1" ;;
  esac
  shift
done

clone="$(mktemp -d "${TMPDIR:-/tmp}/vc-ci-time.XXXXXX")"
if [ "$keep" = no ]; then trap 'rm -rf "$clone"' EXIT; fi
git clone --quiet --no-local "$VC_ROOT" "$clone/tree"
git -C "$clone/tree" checkout --quiet "$(git -C "$VC_ROOT" rev-parse "$revision")"
log="$VC_ROOT/build/ci-time-$(date +%Y%m%d-%H%M%S).log"
mkdir -p "$(dirname "$log")"

cache=()
if [ "$warm" = no ]; then cache=(env CCACHE_DISABLE=1); fi
cd "$clone/tree"
echo "ci-time: $(git rev-parse --short HEAD) on cores $cores, compiler cache $([ "$warm" = yes ] && echo on || echo off); log $log"
status=0
CI=true VC_JOBS="$(taskset -c "$cores" nproc)" "${cache[@]}" taskset -c "$cores" bash .ci/run >"$log" 2>&1 || status=$?
sed -n '/^=== stage times ===$/,$p' "$log"
if [ "$status" -ne 0 ]; then
  echo "ci-time: .ci/run failed with status $status; the end of its log:" >&2
  tail -n 40 "$log" >&2
fi
exit "$status"
