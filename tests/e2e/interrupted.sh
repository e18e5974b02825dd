#!/usr/bin/env bash
# The installer killed in the middle of its deployment, then run again, on a private X display
# with a window manager (Linux natively as an unprivileged user with a scratch home; Windows under
# Wine in a drawing prefix of its own in the build tree, whose product, records and processes are
# nobody else's); the runs are unattended updates. First, over a payload with a thousand files,
# killed from outside (SIGKILL; under Wine to the Windows process's own process) once its
# deployment has begun: the next run must complete the install (every file of the payload in place
# with its content, the records written, the product started, the installer ended on its own);
# under Wine that run is also asked to let the session end while it installs, and must refuse.
# Then an update over an earlier installation killed at exact points of its deployment and of the
# restore after it: the next update must restore the earlier installation and complete the new one
# (at some points an interactive run in between must find the earlier one restored). These runs
# use a payload with fewer files: each deploys all of it again, which under Wine takes seconds per
# thousand files. A file of the user's in the install folder survives every run. Last, an install
# whose worker thread cannot start must fail as a failed copy does and let the window close.
# Usage: interrupted.sh linux|win <build tree> <installer> <the payload's folder>
#        <the installer for exact points> <its payload's folder>
set -uo pipefail
build=$(realpath "$2")
installer=$3
payload=$(realpath "$4")
points_installer=$5
points_payload=$(realpath "$6")
. "$(dirname "$(readlink -f "$0")")/lib.sh"

e2e_platform "$1" interrupted wine-interrupted
e2e_artifacts "$tree/interrupted"
e2e_start_display
e2e_read_places
if e2e_on_wine; then
  # A fresh state for the product: nothing running, no records or links, nothing installed.
  e2e_wine_stop
  e2e_wine_fresh
  rm -rf "$extraction_parent"
fi
e2e_references welcome error-copy

e2e_put_user_file

e2e_step "an update killed during its deployment"
e2e_start "$installer" update
# Polled closely: the deployment of the whole payload takes well under a second natively.
e2e_await_deployment 24000
# On Linux the started process is the installer itself; under Wine the Windows process is one of
# its own, found by the copy's name in this prefix.
if e2e_on_wine; then e2e_kill_matching "$(e2e_copy_pattern "$started")"; else kill -KILL "$pid"; fi
wait "$pid" 2>/dev/null
e2e_expect_killed_midway "$payload"
[ "$(e2e_record 'HKLM\Software\Brannock\Tarnwick' InstallPath)" = '<missing>' ] || e2e_fail "the killed run wrote its records"
echo "the killed run left $(e2e_count_entries "$extraction_parent") extraction folder(s) in $extraction_parent ($(du -sh "$extraction_parent" 2>/dev/null | cut -f1))"

if e2e_on_wine; then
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
  export E2E_RUNNING=$rerun
else
  e2e_step "the update run again"
fi
e2e_expect_rerun_completes "$installer" 300 "$payload" 1.7.4
unset E2E_RUNNING
e2e_wait 30 e2e_product_running || e2e_fail "the product was not started"
[ "$(e2e_count_entries "$extraction_parent")" -eq 0 ] || e2e_fail "extraction folders remain in $extraction_parent after the second run"
e2e_stop_product

e2e_step "an update over an earlier installation killed at exact points"
e2e_kill_loop_prepare "$points_payload"
e2e_kill_loop "$points_installer"

e2e_step "a killed update whose product then runs: the next run's window at once, the restore once the product has exited"
# Killed with every new file placed, before its commit: the product then starts from the new files.
e2e_put_earlier_installation
e2e_run_killed "$points_installer" "$(( 1 + 3 * kill_files - kill_created ))" "killed with the new files placed"
e2e_start_installed_product
e2e_wait 30 e2e_product_running || e2e_fail "the product did not start from the killed run's files"
# The next update stops right after the first change of its restore until the test lets it go on.
release=$work/release-restoring
rm -f "$release"
TW_HOLD_AT_STEP=1 TW_HOLD_UNTIL=$(e2e_native_path "$release") e2e_start "$points_installer" update
e2e_wait 15 e2e_has_window || e2e_fail "the update over the running product shows no window while it restores"
e2e_journal_present || e2e_fail "the restore has not begun"
e2e_product_running && e2e_fail "the restore began while the product still ran"
touch "$release"
e2e_wait "$E2E_UPDATE_WAIT" e2e_gone "$pid" || e2e_fail "the update after the restore did not end on its own"
e2e_expect_exit_0 "$pid" "the update after the restore"
e2e_stop_product
actual=$(e2e_tree_digest "$installed")
[ "$actual" = "$new_digest" ] || e2e_fail "after the restore: not exactly the new release: $(diff <(echo "$new_digest") <(echo "$actual") | head -n 6)"

e2e_step "an install whose worker cannot start: the failed copy's view, and the close button ends it"
TW_REFUSE_WORKER=1 e2e_open installer "$points_installer"
e2e_click_until "${E2E_AT_PRIMARY[@]}" "the install button" e2e_view_left welcome
e2e_expect_view error-copy "the install whose worker did not start"
e2e_click_close
e2e_wait "$E2E_QUIT_WAIT" e2e_gone "$pid" || e2e_fail "the close button did not end the installer whose worker did not start"
e2e_expect_exit_0 "$pid" "the installer whose worker did not start"

if e2e_on_wine; then
  e2e_wine_stop
  e2e_probe clear >/dev/null
  rm -rf "$installed" "$work"
fi
echo "interrupted update passed"
