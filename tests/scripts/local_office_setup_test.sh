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
run_setup() { USER=Tester "$setup" "$office" "$1" 2>&1; }

home="$scratch/home"
mkdir -m 700 "$home"
out=$(run_setup "$home")
status=$?
check "a fresh run succeeds: $out" '[ "$status" -eq 0 ]'
first=$(passphrase_in "$out")
check "a fresh run shows a pass phrase: $out" '[ -n "$first" ]'
check "office.user names the officer" '[ "$(cat "$home/office.user")" = tester ]'
check "the officer is stored" '"$office" list-users --store "$home/office" | grep -q "^  tester  security officer$"'
stamp=$(stat -c %Y.%s "$home/office/office.db" 2>/dev/null)

out=$(run_setup "$home")
status=$?
check "a rerun succeeds: $out" '[ "$status" -eq 0 ]'
check "a rerun shows no pass phrase: $out" '! grep -q "pass phrase" <<<"$out"'
check "a rerun leaves the store alone" '[ "$(stat -c %Y.%s "$home/office/office.db")" = "$stamp" ]'

# An add-user killed after it stored the officer, before office.user.
rm "$home/office.user"
out=$(run_setup "$home")
status=$?
check "a run without office.user succeeds: $out" '[ "$status" -eq 0 ]'
fresh=$(passphrase_in "$out")
check "a fresh pass phrase is shown: $out" '[ -n "$fresh" ] && [ "$fresh" != "$first" ]'
check "office.user is written again" '[ "$(cat "$home/office.user")" = tester ]'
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
  out=$(run_setup "$home")
  status=$?
  check "$leftover: the run succeeds: $out" '[ "$status" -eq 0 ]'
  check "$leftover: a pass phrase is shown: $out" '[ -n "$(passphrase_in "$out")" ]'
  check "$leftover: the office is made" '[ "$(officers_in "$home")" -eq 1 ]'
  check "$leftover: nothing is left under the temporary name" '[ ! -e "$home/office/office.db.unfinished" ]'
done
exit "$failed"
