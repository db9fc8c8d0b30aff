#!/usr/bin/env bash
# local-office-setup.sh (run.sh's first-run provisioning) with the built
# office program in a temporary home folder: a fresh run makes the office and
# shows the officer's pass phrase, a rerun changes nothing, a run after
# office.user was lost with the officer stored shows a fresh pass phrase for
# the same officer, and a run over what an init killed midway left (an empty
# or a 4096-byte unfinished office.db, the store under its temporary name)
# starts the office again.
#   local_office_setup_test.sh OFFICE_PROGRAM
set -u
office="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
setup="$root/scripts/local-office-setup.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
check() { if ! eval "$2"; then echo "FAIL: $1" >&2; failed=1; fi; }
passphrase_in() { sed -n 's/^temporary pass phrase (shown once): //p' <<<"$1"; }
officers_in() { "$office" list-users --store "$1/office" | grep -c "security officer"; }
# Runs the script for the home folder $1 (as the login Tester) into $out and
# checks that it succeeded and, when $3 is "noted", that office.user names
# the officer; $2 names the case.
run_setup() {
  local folder="$1"
  out=$(USER=Tester "$setup" "$office" "$folder" 2>&1)
  local status=$?
  check "$2: the run succeeds: $out" '[ "$status" -eq 0 ]'
  if [ "${3:-}" = noted ]; then
    check "$2: office.user names the officer" '[ "$(cat "$folder/office.user")" = tester ]'
  fi
}

home="$scratch/home"
mkdir -m 700 "$home"
run_setup "$home" "a fresh run" noted
first=$(passphrase_in "$out")
check "a fresh run shows a pass phrase: $out" '[ -n "$first" ]'
check "the officer is stored" '"$office" list-users --store "$home/office" | grep -q "^  tester  security officer$"'
stamp=$(stat -c %Y.%s "$home/office/office.db" 2>/dev/null)

run_setup "$home" "a rerun"
check "a rerun shows no pass phrase: $out" '! grep -q "pass phrase" <<<"$out"'
check "a rerun leaves the store alone" '[ "$(stat -c %Y.%s "$home/office/office.db")" = "$stamp" ]'

# An add-user killed after it stored the officer, before office.user.
rm "$home/office.user"
run_setup "$home" "a run without office.user" noted
fresh=$(passphrase_in "$out")
check "a fresh pass phrase is shown: $out" '[ -n "$fresh" ] && [ "$fresh" != "$first" ]'
check "still one officer" '[ "$(officers_in "$home")" -eq 1 ]'

# What an init killed midway left in the store folder.
empty_database() {
  if command -v sqlite3 >/dev/null; then
    sqlite3 "$1" 'PRAGMA journal_mode=WAL;' >/dev/null
  else
    python3 -c 'import sqlite3, sys; sqlite3.connect(sys.argv[1]).execute("PRAGMA journal_mode=WAL")' "$1"
  fi
}
for leftover in empty-store-file unfinished-store-file temporary-store-file; do
  home="$scratch/$leftover"
  mkdir -m 700 "$home" "$home/office"
  case "$leftover" in
  empty-store-file) : >"$home/office/office.db" ;;
  unfinished-store-file)
    empty_database "$home/office/office.db"
    check "the unfinished store file is one page" '[ "$(stat -c %s "$home/office/office.db")" -eq 4096 ]'
    ;;
  temporary-store-file) empty_database "$home/office/office.db.unfinished" ;;
  esac
  run_setup "$home" "$leftover" noted
  check "$leftover: a pass phrase is shown: $out" '[ -n "$(passphrase_in "$out")" ]'
  check "$leftover: the office is made" '[ "$(officers_in "$home")" -eq 1 ]'
  check "$leftover: nothing is left under the temporary name" '[ ! -e "$home/office/office.db.unfinished" ]'
done
exit "$failed"
