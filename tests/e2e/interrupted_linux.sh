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
. "$(dirname "$(readlink -f "$0")")/lib.sh"

e2e_linux_home tw-interrupted
extraction_parent=$home/tmp/Install-Tarnwick
total=$(find "$payload" -type f | wc -l)

e2e_start_display
E2E_CLEANUP_EXTRA='e2e_linux_cleanup e2e-interrupted-linux.log'

e2e_put_user_file

e2e_step "an update killed during its deployment"
e2e_start "$installer" update
# Polled closely: the deployment of the whole payload takes well under a second here.
e2e_await_deployment 12000
kill -KILL "$pid"
wait "$pid" 2>/dev/null
e2e_expect_killed_midway "$total"
[ "$(e2e_record 'HKLM\Software\Brannock\Tarnwick' InstallPath)" != "$installed" ] || e2e_fail "the killed run wrote its records"
echo "the killed run left $(e2e_count_entries "$extraction_parent") extraction folder(s) in $extraction_parent ($(du -sh "$extraction_parent" 2>/dev/null | cut -f1))"

e2e_step "the update run again"
e2e_expect_rerun_completes "$installer" 120 "$payload" 1.7.4
e2e_wait 15 pgrep -f "^$installed/tarnwick" >/dev/null || e2e_fail "the product was not started"
echo "after the second run $(e2e_count_entries "$extraction_parent") extraction folder(s) remain in $extraction_parent"

echo "interrupted update passed"
