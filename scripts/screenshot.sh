#!/usr/bin/env bash
# A picture of what a person sees first: the built program on a virtual X
# display (xvfb-run), photographed once its connect dialog is up. The program
# runs with a private HOME and XDG folders, so it reads and changes none of
# the user's settings; it is ended after the picture.
#
#   scripts/screenshot.sh [picture.png]   (default: build/screenshots/connect-dialog.png)
#   scripts/screenshot.sh --documents [folder]   (default: build/screenshots/)
#   scripts/screenshot.sh --messages [folder]    (default: build/screenshots/)
#   scripts/screenshot.sh --backup [folder]      (default: build/screenshots/)
#   scripts/screenshot.sh --users [folder]       (default: build/screenshots/)
#   scripts/screenshot.sh --administration [folder]  (default: build/screenshots/)
#
# With --documents it runs the two-person documents test instead (offscreen,
# no display needed), which keeps a picture of alice's and bob's windows
# after the document was made, seen by bob, checked in and locked by bob,
# and lists the pictures. With --messages it runs the two-person messages
# test the same way: alice's compose window, bob's inbox with her message,
# bob's window of that message and both chat windows. With --users it runs
# the two-person users test: alice's Users area with bob online, away and
# logged out. With --backup it runs the backup test: alice's window after
# her job's run and her second computer's after the export of her backups.
# With --administration it runs the administration test: the
# officer's and carol's windows after the policy, the new users, the reset
# and the recovery, and the options.
#
# Needs a built program (scripts/run.sh builds it, tests included) and the
# display packages, which this installs when missing. Not part of the tests:
# it needs an X server, which the headless test runs do without.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-env.sh"
case "${1:-}" in
  --documents | --messages | --backup | --users | --administration) is_test_topic=yes ;;
  *) is_test_topic=no ;;
esac
if [ "$is_test_topic" = yes ]; then
  topic="${1#--}"
  build_dir="${VC_BUILD_DIR:-$VC_ROOT/build}"
  test_program="$build_dir/tests/vc_tests_program_$topic"
  folder="${2:-$build_dir/screenshots}"
  if [ ! -x "$test_program" ]; then
    echo "No test program at $test_program: build it first (scripts/run.sh)." >&2
    exit 1
  fi
  mkdir -p "$folder"
  folder="$(cd "$folder" && pwd)"
  VC_SCREENSHOT_DIR="$folder" QT_QPA_PLATFORM=offscreen VC_SOURCE_DIR="$VC_ROOT" "$test_program"
  ls -1 "$folder"/program-"$topic"-*.png
  exit 0
fi
"$VC_ROOT/scripts/install-deps.sh" --display
build_dir="${VC_BUILD_DIR:-$VC_ROOT/build}"
program="$build_dir/src/app/vellumcrest"
picture="${1:-$build_dir/screenshots/connect-dialog.png}"
if [ ! -x "$program" ]; then
  echo "No program at $program: build it first." >&2
  exit 1
fi
mkdir -p "$(dirname "$picture")"
picture="$(cd "$(dirname "$picture")" && pwd)/$(basename "$picture")"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# On the virtual display: start the program, wait for the connect dialog's
# window (at most a minute), photograph the whole screen, end the program.
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  "$1" &
  program_pid=$!
  shown=no
  for _ in $(seq 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"Vellumcrest - Connect to Server\""; then
      shown=yes
      break
    fi
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ "$shown" = yes ]; then
    sleep 1 # the dialog paints itself
    import -window root "$2"
  fi
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  [ "$shown" = yes ] || { echo "The connect dialog did not open." >&2; exit 1; }
' screenshot "$program" "$picture"
echo "Picture of the connect dialog: $picture"
