#!/usr/bin/env bash
# End-to-end runs of the Windows installer under Wine, with Xvfb and openbox: an interactive
# install, an unattended update over the running product (the updater's file scheduled for
# deletion at restart), a second copy while one runs, and installers with a damaged or a missing
# payload. The Wine prefix is the build tree's own (a second one, drawing through X11).
# Usage: installer_win.sh <build tree>
set -uo pipefail
build=$(realpath "$1")
. "$(dirname "$(readlink -f "$0")")/lib.sh"

e2e_artifacts windows
e2e_wine "$build/wine"
E2E_LOG=$build/e2e-windows.log

e2e_start_display
E2E_CLEANUP_EXTRA='e2e_wine_stop'
e2e_wine_fresh

# Every installer copy runs from $work, where DLLs of the names it loads on first use lie planted,
# and Wine is told to prefer such a DLL to its own: none may ever be loaded. (version.dll is not
# planted: Wine's own user32 imports it, so Wine takes a planted one before the program's first
# line.)
planted="winmm wininet wsock32 dxgi"
for dll in $planted; do cp "$build/bin/planted_dll.dll" "$work/$dll.dll"; done
export TW_WINE_DLL_OVERRIDES="${planted// /,}=n,b"
# The product runs as the desktop's user: the desktop shell started it, not the installer.
product_started_by_the_shell() {
  local parent
  parent=$(e2e_run_wine "$build/bin/install_probe.exe" parent-of tarnwick.exe 2>/dev/null | tr -d '\r')
  [ "$parent" = parent=explorer.exe ] || e2e_fail "the product was not started by the desktop shell: '$parent'"
}
no_planted_dll_loaded() {
  ! ls "$work"/*.loaded >/dev/null 2>&1 || e2e_fail "a DLL planted beside the installer was loaded: $(ls "$work"/*.loaded)"
}

# Ends the product; the next steps need a machine where it does not run.
stop_product() {
  pkill -f 'Tarnwick.tarnwick\.exe'
  e2e_wait 10 bash -c "! pgrep -f 'Tarnwick.tarnwick\.exe' >/dev/null"
}

e2e_step "interactive install"
e2e_install_interactively "$build/bin/installer.exe" welcome "$installed/tarnwick" "the product"
e2e_wait 30 test -f "$installed/1.7.4/swiftshader/libGLESv2.dll" || e2e_fail "the version folder is incomplete"
interactive=$(basename "$started")
e2e_launch finished
e2e_wait 20 e2e_product_running || e2e_fail "the installed product is not running"
product_started_by_the_shell
# Only an update run deletes its own file at the next restart; an interactive one leaves it.
pending=$(e2e_run_wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null | tr -d '\r')
! echo "$pending" | grep -qi "$interactive" || e2e_fail "the interactive installer scheduled its own deletion: $pending"

no_planted_dll_loaded

e2e_step "a second installer while one runs"
e2e_second_installer "$build/bin/installer.exe" 30
# Searched again until found: the search can come up empty while another program's window goes.
e2e_wait 20 e2e_has_window || e2e_fail "the first installer's window is gone"
# The title bar's close button; clicked again if a click made while the window was still busy
# after the second installer's start went unanswered.
for _ in 1 2 3; do
  e2e_click_close || break
  e2e_wait 10 e2e_gone "$first" && break
done
e2e_gone "$first" || e2e_fail "the close button did not end the installer"

e2e_step "update over the running product"
e2e_update_running "$build/bin/installer.exe" 10
product_started_by_the_shell
pending=$(e2e_run_wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null | tr -d '\r')
echo "$pending" | grep -qi "$(basename "$updater")" || e2e_fail "the updater's file is not scheduled for deletion: $pending"

e2e_step "a product that does not exit: Cancel, then Retry"
stop_product
rm -rf "$installed"
e2e_start "$build/bin/product_stub.exe" 60000
stub=$pid
sleep 2
e2e_open installer "$build/bin/installer.exe"
e2e_expect_refusal
pkill -f 'product_stub' ; kill "$stub" 2>/dev/null
e2e_wait 20 e2e_gone "$stub"
e2e_retry_install

for variant in damaged nopayload; do
  e2e_step "installer with a $variant payload"
  stop_product
  rm -rf "$installed"
  e2e_expect_failed_install "$variant" 4
done

no_planted_dll_loaded
echo "end-to-end runs passed; screenshots in $E2E_ARTIFACTS"
