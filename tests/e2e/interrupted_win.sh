#!/usr/bin/env bash
# The Windows installer killed in the middle of its deployment, then run again, under Wine with
# Xvfb and openbox, in a drawing prefix of its own in the build tree (its product, records and
# processes are nobody else's); the runs are unattended updates of a payload with a thousand
# files. First killed from outside (SIGKILL to the Windows process's own process) once its
# deployment has begun: the next run must complete the install (every file of the payload in
# place with its content, the records written, the product started, the installer ended on its
# own). Then an update over an earlier installation killed at exact points of its deployment and
# of the restore after it: the next update must restore the earlier installation and complete the
# new one (at some points an interactive run in between must find the earlier one restored). A file of the user's in the install folder survives every run.
# Usage: interrupted_win.sh <build tree> <installer.exe> <the payload's folder>
set -uo pipefail
build=$(realpath "$1")
installer=$2
payload=$(realpath "$3")
. "$(dirname "$(readlink -f "$0")")/lib.sh"

e2e_wine "$build/wine-interrupted"
E2E_LOG=$build/e2e-interrupted-windows.log
: > "$E2E_LOG"

e2e_start_display
E2E_CLEANUP_EXTRA='e2e_wine_stop'

# A fresh state for the product: nothing running, no records or links, nothing installed.
e2e_wine_stop
e2e_wine_fresh
temp_folders=("$prefix"/drive_c/users/*/Temp)
extraction_parent=${temp_folders[0]}/Install-Tarnwick
rm -rf "$extraction_parent"

e2e_put_user_file

e2e_step "an update killed during its deployment"
e2e_start "$installer" update
e2e_await_deployment 24000
# The Windows process is a process of its own under Wine: it is the one killed.
copy=$(basename "$started")
windows_pid=$(pgrep -f "$copy" | head -n 1)
[ -n "$windows_pid" ] || e2e_fail "no process of the installer to kill"
kill -KILL $(pgrep -f "$copy")
e2e_wait 30 e2e_gone "$windows_pid" || e2e_fail "the killed installer is still there"
wait "$pid" 2>/dev/null
e2e_expect_killed_midway "$payload"
[ "$(e2e_record 'HKLM\Software\Brannock\Tarnwick' InstallPath)" = '<missing>' ] || e2e_fail "the killed run wrote its records"
echo "the killed run left $(e2e_count_entries "$extraction_parent") extraction folder(s) in $extraction_parent ($(du -sh "$extraction_parent" 2>/dev/null | cut -f1))"

e2e_step "the update run again, the session asked to end while it installs"
e2e_start "$installer" update
rerun=$pid
e2e_wait "$E2E_WINDOW_WAIT" e2e_has_window || e2e_fail "the second run shows no window"
# Asked again while the window cannot be found or does not answer yet (exit codes 4 and 5).
for _ in $(seq 20); do
  answer=$(e2e_run_wine "$build/bin/install_probe.exe" end-session 2>/dev/null)
  status=$?
  answer=${answer//$'\r'/}
  [ -n "$answer" ] && break
  echo "no answer to the end of the session yet (probe exit code $status)"
  sleep 0.5
done
[ "$answer" = refused ] || e2e_fail "the end of the session was not refused during the install: '$answer'"
E2E_RUNNING=$rerun e2e_expect_rerun_completes "$installer" 300 "$payload" 1.7.4
e2e_wait 30 e2e_product_running || e2e_fail "the product was not started"
[ "$(e2e_count_entries "$extraction_parent")" -eq 0 ] || e2e_fail "extraction folders remain in $extraction_parent after the second run"
e2e_stop_product

e2e_step "an update over an earlier installation killed at exact points"
e2e_kill_loop_prepare "$payload"
e2e_kill_loop "$installer"

e2e_wine_stop
e2e_run_wine "$build/bin/install_probe.exe" clear >/dev/null 2>&1
rm -rf "$installed" "$work"
echo "interrupted update passed"
