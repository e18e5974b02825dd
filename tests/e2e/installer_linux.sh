#!/usr/bin/env bash
# End-to-end runs of the Linux installer under Xvfb, as an unprivileged user with a scratch home:
# an interactive install, an unattended update over the running product, a second copy while one
# runs, and installers with a damaged or a missing payload.
# Usage: installer_linux.sh <build tree>
set -uo pipefail
build=$(realpath "$1")
. "$(dirname "$(readlink -f "$0")")/lib.sh"

e2e_artifacts linux
e2e_linux_home tw-e2e

e2e_start_display
E2E_CLEANUP_EXTRA='e2e_linux_cleanup e2e-linux.log'

e2e_step "interactive install"
e2e_install_interactively "$build/bin/installer" welcome "$installed/tarnwick" "the product"
e2e_wait 30 test -f "$installed/1.7.4/swiftshader/libGLESv2.dll" || e2e_fail "the version folder is incomplete"
interactive=$started
e2e_launch finished
e2e_wait 10 e2e_product_running || e2e_fail "the installed product is not running"
# Only an update run deletes its own file (on Linux when it ends); an interactive one leaves it.
[ -e "$interactive" ] || e2e_fail "the interactive installer deleted its own file"
[ -z "$(ls -A "$home/tmp/Install-Tarnwick" 2>/dev/null)" ] || e2e_fail "the extraction directory was left behind"

e2e_step "a second installer while one runs"
e2e_second_installer "$build/bin/installer" 15
[ "$(xdotool search --name 'Varnholt1.7.4' | wc -l)" -eq 1 ] || e2e_fail "more than one installer window"
e2e_click_close
e2e_wait 10 e2e_gone "$first" || e2e_fail "the close button did not end the installer"

if [ "$(id -u)" -eq 0 ]; then
  e2e_step "an installer guard the user may not open counts as another installer"
  guard=$home/runtime/Installer-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_Tarnwick.lock
  rm -f "$guard"
  install -m 600 -o root /dev/null "$guard"
  e2e_start "$build/bin/installer"
  e2e_wait 15 e2e_gone "$pid" || e2e_fail "the installer ran although its guard could not be opened"
  e2e_expect_exit_0 "$pid" "the refused installer"
  rm -f "$guard"
fi

e2e_step "update over the running product"
e2e_update_running "$build/bin/installer" 5
[ ! -e "$updater" ] || e2e_fail "the updater's file was not deleted"

e2e_step "a product that does not exit: Cancel, then Retry"
# Everything running from the install folder ends first (the product and its browser), or the
# stand-in could not take the product's mutexes.
# (A function, not "bash -c": pgrep would find that shell's own command line.)
install_folder_idle() { ! pgrep -f "$installed/" >/dev/null; }
pkill -f "$installed/" 2>/dev/null
e2e_wait 20 install_folder_idle || e2e_fail "the product did not end: $(pgrep -af "$installed/")"
rm -rf "$installed"
e2e_start "$build/bin/product_stub" 60000
stub=$pid
e2e_wait 20 e2e_product_running || e2e_fail "the stand-in product does not hold the mutexes ($(e2e_gone "$stub" && echo "it ended" || echo "it runs"))"
e2e_open installer "$build/bin/installer"
e2e_expect_refusal
kill "$stub"
e2e_wait 10 e2e_gone "$stub"
e2e_retry_install

for variant in damaged nopayload; do
  e2e_step "installer with a $variant payload"
  rm -rf "$installed"
  pkill -f "$installed/tarnwick" 2>/dev/null
  e2e_expect_failed_install "$variant" 3
done

echo "end-to-end runs passed; screenshots in $E2E_ARTIFACTS"
