#!/usr/bin/env bash
# Makes the local stand-in office that run.sh serves, and its first security
# officer, whatever an earlier run that was stopped midway left behind:
#   local-office-setup.sh OFFICE_PROGRAM HOME_FOLDER
# The store is HOME_FOLDER/office; HOME_FOLDER/office.user names the officer
# once the officer's temporary pass phrase has been shown here. Nothing is
# changed (and no pass phrase shown) when both are in place.
#
# - A store folder without a finished store (none yet, or what an init killed
#   midway left: an empty or unfinished office.db, the store under its
#   temporary name) is made again; the folder is this script's own.
# - Without office.user the officer is added; when an add-user was killed
#   after it stored the officer but before office.user was written, the
#   officer gets a fresh temporary pass phrase instead of the lost one.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 OFFICE_PROGRAM HOME_FOLDER" >&2
  exit 2
fi
office="$1"
home_dir="$2"
store="$home_dir/office"

# list-users opens only a finished store; why it did not is told when init
# cannot make one either.
if ! unopened="$("$office" list-users --store "$store" 2>&1 >/dev/null)"; then
  if ! "$office" init --store "$store" --office local --start-again; then
    echo "$unopened" >&2
    exit 1
  fi
  rm -f "$home_dir/office.user"
fi
if [ -f "$home_dir/office.user" ]; then
  exit 0
fi
login="$(printf '%s' "${USER:-$(id -un 2>/dev/null || true)}" | tr '[:upper:]' '[:lower:]')"
if ! [[ "$login" =~ ^[a-z0-9][a-z0-9._-]*$ ]]; then
  login=officer
fi
echo "Log in as '$login' with this temporary pass phrase (it is not shown again):"
if "$office" list-users --store "$store" | awk -v user="$login" 'NR > 1 && $1 == user { found = 1 } END { exit !found }'; then
  "$office" reset-passphrase --store "$store" --user "$login"
else
  "$office" add-user --store "$store" --user "$login" --officer </dev/null
fi
echo "$login" >"$home_dir/office.user"
rm -f "$home_dir/office.port" "$home_dir/profile.written"
