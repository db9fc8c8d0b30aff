#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, only when one is missing.
#   install-deps.sh [--display] [more packages...]
# --display adds what shows the program on a virtual X display and photographs
# it (scripts/run.sh without a desktop, scripts/screenshot.sh); the tests run
# headless without them.
set -euo pipefail
display=no
if [ "${1:-}" = "--display" ]; then
  display=yes
  shift
fi

packages=(cmake ninja-build clang g++ pkg-config libssl-dev zlib1g-dev
          libgtest-dev libgmock-dev libbenchmark-dev ccache libsqlite3-dev
          qt6-base-dev lld)
# The spell checker's built-in word list is made from these at build time.
packages+=(wamerican wbritish)
# Remembered secrets in the desktop keychain; the keychain tests run their own.
packages+=(qtkeychain-qt6-dev gnome-keyring dbus-bin)
# The filter tree asks X11 which process shows the window under the pointer.
packages+=(libxcb1-dev)
packages+=(qt6-multimedia-dev) # the program's sounds
# The SMTP client's tests deliver mail to a real SMTP server on loopback.
packages+=(python3-aiosmtpd)
packages+=(procps) # pgrep, with which the test scripts find what they started
if [ "$display" = yes ]; then
  packages+=(xvfb xauth x11-utils imagemagick)
fi
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
