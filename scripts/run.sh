#!/usr/bin/env bash
# Installs what is missing, builds everything, starts the local stand-in
# office in the background (creating it on the first run) and the program.
#
# Everything lives in ${XDG_DATA_HOME:-~/.local/share}/vellumcrest/ (0700):
# the office's store, its port, pid and output, and the program's data. The
# first run creates the office "local" with one security officer named after
# the login name (lower case; "officer" when it is no usable name), shows the
# officer's temporary pass phrase once here, and writes the connection
# profile "Local office" as the program's last profile.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-env.sh"
"$VC_ROOT/scripts/install-deps.sh" --display
build_dir="${VC_BUILD_DIR:-$VC_ROOT/build}"
vc_configure_and_build "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
program="$build_dir/src/app/vellumcrest"
office="$build_dir/server/vellumcrest-office"
profile_tool="$build_dir/src/app/vellumcrest-profile"

home_dir="${XDG_DATA_HOME:-$HOME/.local/share}/vellumcrest"
mkdir -p "$home_dir" "$home_dir/data"
chmod 700 "$home_dir" "$home_dir/data"
store="$home_dir/office"
port_file="$home_dir/office.port"
pid_file="$home_dir/office.pid"
office_output="$home_dir/office.log"

"$VC_ROOT/scripts/local-office-setup.sh" "$office" "$home_dir"

office_is_running() {
  [ -f "$pid_file" ] || return 1
  local pid
  pid="$(cat "$pid_file")"
  [[ "$pid" =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null &&
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "vellumcrest-office serve"
}

port_is_taken() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

if ! office_is_running; then
  if [ -f "$port_file" ]; then
    port="$(cat "$port_file")"
  elif port_is_taken 2222; then
    port=0 # the office picks a free one, kept from now on
  else
    port=2222
  fi
  nohup "$office" serve --store "$store" --listen 127.0.0.1 --port "$port" >"$office_output" 2>&1 &
  echo $! >"$pid_file"
  # The first line names the address it serves on.
  for _ in $(seq 50); do
    if grep -q "^serving office" "$office_output" 2>/dev/null; then
      break
    fi
    if ! office_is_running; then
      echo "The local office did not start:" >&2
      cat "$office_output" >&2
      exit 1
    fi
    sleep 0.2
  done
  served="$(grep -m1 "^serving office" "$office_output" || true)"
  if [ -z "$served" ]; then
    echo "The local office gave no address; see $office_output" >&2
    exit 1
  fi
  echo "${served##*:}" >"$port_file"
  echo "The local office serves on 127.0.0.1:$(cat "$port_file") (pid $(cat "$pid_file"))."
fi

if [ ! -f "$home_dir/profile.written" ]; then
  "$profile_tool" --name "Local office" --host 127.0.0.1 --port "$(cat "$port_file")" \
    --user "$(cat "$home_dir/office.user")" --office local --data-directory "$home_dir/data"
  touch "$home_dir/profile.written"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "There is no display to show the program on (DISPLAY and WAYLAND_DISPLAY are unset)."
  echo "The local office keeps serving; run this again from a desktop session, or under xvfb-run."
  exit 0
fi
exec "$program" "$@"
