#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-env.sh"
"$VC_ROOT/scripts/install-deps.sh"
build_dir="${VC_BUILD_DIR:-$VC_ROOT/build}"
vc_configure_and_build "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
program="$build_dir/src/app/vellumcrest"
if [ -x "$program" ]; then
  exec "$program" "$@"
fi
echo "Built the engine, its tests, benchmarks and fuzz targets in $build_dir."
echo "The desktop program is not part of this build yet, so there is nothing to start."
