#!/usr/bin/env bash
# The Linux installer killed in the middle of its deployment, then run again, under Xvfb as an
# unprivileged user with a scratch home. Both runs are unattended updates of a payload with
# thousands of files. The first is killed (SIGKILL) once its first files are in the install
# folder; the second must complete the install: every file of the payload in place with its
# content, the records written, the product started and the installer ended on its own. A file
# of the user's in the install folder survives both.
# Usage: interrupted_linux.sh <build tree> <installer> <the payload's folder>
set -uo pipefail
build=$(realpath "$1")
installer=$2
payload=$(realpath "$3")
here=$(dirname "$(readlink -f "$0")")
. "$here/lib.sh"

e2e_linux_home tw-interrupted
installed=$home/data/Brannock/Tarnwick
extraction_parent=$home/tmp/Install-Tarnwick
machine_db=$home/data/Brannock/HKEY_LOCAL_MACHINE.db
user_db=$home/config/Brannock/HKEY_CURRENT_USER.db
total=$(find "$payload" -type f | wc -l)

run_installer() {
  local copy
  copy=$(e2e_user_copy "$installer" "-$RANDOM")
  "${as_user[@]}" "$copy" update >>"$work/installer.log" 2>&1 &
  pid=$!
}
gone() { ! kill -0 "$1" 2>/dev/null; }
deployment_begun() { [ -e "$installed/tarnwick" ] || [ -e "$installed/uninstall" ]; }
record() {
  sqlite3 -readonly "$1" "SELECT coalesce((SELECT data FROM registry_values WHERE key = '$2' COLLATE NOCASE AND name = '$3' COLLATE NOCASE), '<missing>')" 2>/dev/null
}

e2e_start_display
# What runs from the scratch home (the installer copies, the product) is this script's own.
end_own_processes() { local own; own=$(pgrep -f "^$home/") && kill $own 2>/dev/null; }
E2E_CLEANUP_EXTRA='end_own_processes; cp "$work/installer.log" "$build/e2e-interrupted-linux.log" 2>/dev/null; rm -rf "$work"'

mkdir -p "$installed"
printf 'the user'"'"'s own\n' > "$installed/user-notes.txt"
[ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$home/data"

e2e_step "an update killed during its deployment"
run_installer
# Polled closely: the deployment of the whole payload takes well under a second here.
for _ in $(seq 12000); do
  deployment_begun && break
  gone "$pid" && break
  sleep 0.005
done
deployment_begun || e2e_fail "the deployment did not begin"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
copied=$(find "$installed" -type f ! -name user-notes.txt | wc -l)
echo "killed after $copied of $total files"
[ "$copied" -lt "$total" ] || e2e_fail "the deployment had ended before the kill: the payload is too small for this test"
[ "$(record "$machine_db" 'Software\Brannock\Tarnwick' InstallPath)" != "$installed" ] || e2e_fail "the killed run wrote its records"
left=$(ls -A "$extraction_parent" 2>/dev/null | wc -l)
echo "the killed run left $left extraction folder(s) in $extraction_parent ($(du -sh "$extraction_parent" 2>/dev/null | cut -f1))"

e2e_step "the update run again"
run_installer
e2e_wait 120 gone "$pid" || e2e_fail "the second run did not end on its own"
wait "$pid"; code=$?
[ "$code" -eq 0 ] || e2e_fail "the second run ended with code $code"

e2e_expect_payload_in_place "$payload" "$installed"

[ "$(record "$machine_db" 'Software\Brannock\Tarnwick' InstallPath)" = "$installed" ] || e2e_fail "the install path is not recorded"
for db in "$machine_db" "$user_db"; do
  [ "$(record "$db" 'Software\Brannock\Tarnwick\version' current)" = 1.7.4 ] || e2e_fail "the version is not recorded in $db"
done
[ "$(record "$machine_db" 'Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick' DisplayVersion)" = 1.7.4 ] || e2e_fail "no uninstall entry"
e2e_wait 15 pgrep -f "^$installed/tarnwick" >/dev/null || e2e_fail "the product was not started"
remaining=$(ls -A "$extraction_parent" 2>/dev/null | wc -l)
echo "after the second run $remaining extraction folder(s) remain in $extraction_parent"

echo "interrupted update passed"
