#!/usr/bin/env bash
# The Windows installer killed in the middle of its deployment, then run again, under Wine with
# Xvfb and openbox, in a drawing prefix of its own in the build tree (its product, records and
# processes are nobody else's). Both runs are unattended updates of a
# payload with thousands of files. The first is killed (SIGKILL to the Windows process's own
# process) once its first files are in the install folder; the second must complete the install:
# every file of the payload in place with its content, the records written, the product started
# and the installer ended on its own. A file of the user's in the install folder survives both.
# Usage: interrupted_win.sh <build tree> <installer.exe> <the payload's folder>
set -uo pipefail
build=$(realpath "$1")
installer=$2
payload=$(realpath "$3")
here=$(dirname "$(readlink -f "$0")")
root=$(cd "$here/../.." && pwd)
. "$here/lib.sh"

wine_dir=$build/wine-interrupted
prefix=$wine_dir/prefix-gui
run_wine() { "$root/scripts/wine-run.sh" --dir "$wine_dir" --gui "$@"; }
log=$build/e2e-interrupted-windows.log
: > "$log"

e2e_start_display
E2E_CLEANUP_EXTRA='WINEPREFIX="$prefix" wineserver -k 2>/dev/null'

# A fresh state for the product: nothing running, no records or links, nothing installed.
WINEPREFIX="$prefix" wineserver -k 2>/dev/null
run_wine cmd /c exit >/dev/null 2>&1
run_wine "$build/bin/install_probe.exe" clear >/dev/null 2>&1
installed="$prefix/drive_c/Program Files/Brannock/Tarnwick"
installed_win='C:\Program Files\Brannock\Tarnwick'
rm -rf "$installed"
work=$prefix/drive_c/e2e
rm -rf "$work"
mkdir -p "$work"
temp_folders=("$prefix"/drive_c/users/*/Temp)
extraction_parent=${temp_folders[0]}/Install-Tarnwick
rm -rf "$extraction_parent"
total=$(find "$payload" -type f | wc -l)

# run_installer: a copy of the installer, started with "update"; sets $copy and $pid.
run_installer() {
  copy=interrupted-$RANDOM.exe
  cp "$installer" "$work/$copy"
  run_wine "$work/$copy" update >>"$log" 2>&1 &
  pid=$!
}
gone() { ! kill -0 "$1" 2>/dev/null; }
# The product started by the installer: a process of this prefix.
product_running() {
  local process
  for process in $(pgrep -f 'Tarnwick.tarnwick\.exe'); do
    tr '\0' '\n' <"/proc/$process/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && return 0
  done
  return 1
}
deployment_begun() { [ -e "$installed/tarnwick.exe" ] || [ -e "$installed/uninstall.exe" ]; }
# record <root\key> <value name>: the string data, "<missing>" if the value cannot be read.
record() {
  local out data
  out=$(run_wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r') || { echo '<missing>'; return; }
  data=$(printf '%s\n' "$out" | sed -n "s/^    $2    REG_SZ    //p")
  [ -n "$data" ] || { echo '<missing>'; return; }
  printf '%s' "$data"
}

mkdir -p "$installed"
printf 'the user'"'"'s own\n' > "$installed/user-notes.txt"

e2e_step "an update killed during its deployment"
run_installer
for _ in $(seq 24000); do
  deployment_begun && break
  gone "$pid" && break
  sleep 0.005
done
deployment_begun || e2e_fail "the deployment did not begin"
# The Windows process is a process of its own under Wine: it is the one killed.
windows_pid=$(pgrep -f "$copy" | head -n 1)
[ -n "$windows_pid" ] || e2e_fail "no process of the installer to kill"
kill -KILL $(pgrep -f "$copy")
e2e_wait 30 gone "$windows_pid" || e2e_fail "the killed installer is still there"
wait "$pid" 2>/dev/null
copied=$(find "$installed" -type f ! -name user-notes.txt | wc -l)
echo "killed after $copied of $total files"
[ "$copied" -lt "$total" ] || e2e_fail "the deployment had ended before the kill: the payload is too small for this test"
[ "$(record 'HKLM\Software\Brannock\Tarnwick' InstallPath)" = '<missing>' ] || e2e_fail "the killed run wrote its records"
left=$(ls -A "$extraction_parent" 2>/dev/null | wc -l)
echo "the killed run left $left extraction folder(s) in $extraction_parent ($(du -sh "$extraction_parent" 2>/dev/null | cut -f1))"

e2e_step "the update run again"
run_installer
e2e_wait 300 gone "$pid" || e2e_fail "the second run did not end on its own"
wait "$pid"; code=$?
[ "$code" -eq 0 ] || e2e_fail "the second run ended with code $code"

e2e_expect_payload_in_place "$payload" "$installed"

[ "$(record 'HKLM\Software\Brannock\Tarnwick' InstallPath)" = "$installed_win" ] || e2e_fail "the install path is not recorded"
for root_key in HKCU HKLM; do
  [ "$(record "$root_key\\Software\\Brannock\\Tarnwick\\version" current)" = 1.7.4 ] || e2e_fail "the version is not recorded under $root_key"
done
[ "$(record 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick' DisplayVersion)" = 1.7.4 ] || e2e_fail "no uninstall entry"
e2e_wait 30 product_running || e2e_fail "the product was not started"
remaining=$(ls -A "$extraction_parent" 2>/dev/null | wc -l)
echo "after the second run $remaining extraction folder(s) remain in $extraction_parent"

WINEPREFIX="$prefix" wineserver -k 2>/dev/null
run_wine "$build/bin/install_probe.exe" clear >/dev/null 2>&1
rm -rf "$installed" "$work"
echo "interrupted update passed"
