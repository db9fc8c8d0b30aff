#!/bin/sh
# Runs the real-keychain cases of the UI tests: "keyring" under a private
# session bus with an unlocked keyring in a throw-away home folder, "nobus"
# with no session bus at all. Exit 77 (skipped) when the tools are missing.
set -eu
tests="$1"
mode="$2"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT INT TERM
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
case "$mode" in
keyring)
  command -v dbus-run-session >/dev/null 2>&1 || exit 77
  command -v gnome-keyring-daemon >/dev/null 2>&1 || exit 77
  exec dbus-run-session -- sh -c '
    printf "vellumcrest-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 77
    VC_KEYCHAIN_TEST=keyring exec "$1" --gtest_filter="RealKeychain.*"' sh "$tests"
  ;;
nobus)
  exec env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY VC_KEYCHAIN_TEST=nobus \
    "$tests" --gtest_filter="RealKeychain.*"
  ;;
esac
exit 2
