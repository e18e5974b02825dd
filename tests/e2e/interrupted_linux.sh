#!/usr/bin/env bash
# The Linux installer killed in the middle of its deployment, then run again, under Xvfb as an
# unprivileged user with a scratch home; the runs are unattended updates of a payload with
# a thousand files. First killed from outside (SIGKILL) once its deployment has begun: the
# next run must complete the install (every file of the payload in place with its content, the
# records written, the product started, the installer ended on its own). Then an update over an
# earlier installation killed at exact points of its deployment and of the restore after it: the
# next update must restore the earlier installation and complete the new one (at some points an
# interactive run in between must find the earlier one restored). A file of the user's in the
# install folder survives every run.
# Usage: interrupted_linux.sh <build tree> <installer> <the payload's folder>
set -uo pipefail
build=$(realpath "$1")
installer=$2
payload=$(realpath "$3")
. "$(dirname "$(readlink -f "$0")")/lib.sh"

e2e_linux_home tw-interrupted
extraction_parent=$home/tmp/Install-Tarnwick

e2e_start_display
E2E_CLEANUP_EXTRA='e2e_linux_cleanup e2e-interrupted-linux.log'

e2e_put_user_file

e2e_step "an update killed during its deployment"
e2e_start "$installer" update
# Polled closely: the deployment of the whole payload takes well under a second here.
e2e_await_deployment 12000
kill -KILL "$pid"
wait "$pid" 2>/dev/null
e2e_expect_killed_midway "$payload"
[ "$(e2e_record 'HKLM\Software\Brannock\Tarnwick' InstallPath)" != "$installed" ] || e2e_fail "the killed run wrote its records"
echo "the killed run left $(e2e_count_entries "$extraction_parent") extraction folder(s) in $extraction_parent ($(du -sh "$extraction_parent" 2>/dev/null | cut -f1))"

e2e_step "the update run again"
e2e_expect_rerun_completes "$installer" 120 "$payload" 1.7.4
e2e_wait 15 pgrep -f "^$installed/tarnwick" >/dev/null || e2e_fail "the product was not started"
[ "$(e2e_count_entries "$extraction_parent")" -eq 0 ] || e2e_fail "extraction folders remain in $extraction_parent after the second run"
e2e_stop_product

e2e_step "an update over an earlier installation killed at exact points"
e2e_kill_loop_prepare "$payload"
e2e_kill_loop "$installer"

echo "interrupted update passed"
