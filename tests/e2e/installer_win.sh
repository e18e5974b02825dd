#!/usr/bin/env bash
# End-to-end runs of the Windows installer under Wine, with Xvfb and openbox: an interactive
# install, an unattended update over the running product (the updater's file scheduled for
# deletion at restart), a second copy while one runs, and installers with a damaged or a missing
# payload. The Wine prefix is the build tree's own (a second one, drawing through X11).
# Usage: installer_win.sh <build tree>
set -uo pipefail
build=$(realpath "$1")
here=$(dirname "$(readlink -f "$0")")
root=$(cd "$here/../.." && pwd)
. "$here/lib.sh"

E2E_ARTIFACTS=$build/artifacts/screenshots/windows
rm -rf "$E2E_ARTIFACTS"
wine_dir=$build/wine
prefix=$wine_dir/prefix-gui
run_wine() { "$root/scripts/wine-run.sh" --dir "$wine_dir" --gui "$@"; }

e2e_start_display
E2E_CLEANUP_EXTRA='WINEPREFIX="$prefix" wineserver -k 2>/dev/null'

# A fresh prefix state for the product: no records or links, nothing installed, nothing scheduled.
run_wine cmd /c exit >/dev/null 2>&1
run_wine "$build/bin/install_probe.exe" clear >/dev/null 2>&1
installed="$prefix/drive_c/Program Files/Brannock/Tarnwick"
rm -rf "$installed"
work=$prefix/drive_c/e2e
rm -rf "$work"
mkdir -p "$work"

product_running() { pgrep -f 'Tarnwick.tarnwick\.exe' >/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# start <program> [arguments...]: a copy of the program, started under Wine; sets $pid.
start() {
  local program=$1; shift
  started=$work/$(basename "$program" .exe)-$RANDOM.exe
  cp "$program" "$started"
  run_wine "$started" "$@" >>"$build/e2e-windows.log" 2>&1 &
  pid=$!
}

e2e_step "interactive install"
start "$build/bin/installer.exe"
e2e_wait 60 e2e_has_window || e2e_fail "the installer shows no window"
sleep 2
e2e_screenshot welcome
e2e_click_primary
e2e_wait 60 test -f "$installed/tarnwick.exe" || e2e_fail "the product was not installed"
e2e_wait 30 test -f "$installed/1.7.4/swiftshader/libGLESv2.dll" || e2e_fail "the version folder is incomplete"
sleep 2
e2e_screenshot finished
e2e_click_primary
e2e_wait 20 gone "$pid" || e2e_fail "the installer did not quit after starting the product"
e2e_wait 20 product_running || e2e_fail "the installed product is not running"

e2e_step "a second installer while one runs"
start "$build/bin/installer.exe"
first=$pid
e2e_wait 60 e2e_has_window || e2e_fail "the first installer shows no window"
start "$build/bin/installer.exe"
second=$pid
e2e_wait 30 gone "$second" || e2e_fail "the second installer keeps running"
wait "$second"; code=$?
[ "$code" -eq 0 ] || e2e_fail "the second installer ended with code $code"
kill -0 "$first" 2>/dev/null || e2e_fail "the first installer ended too"
# Searched again until found: the search can come up empty while another program's window goes.
e2e_wait 20 e2e_has_window || e2e_fail "the first installer's window is gone"
# The title bar's close button; clicked again if a click made while the window was still busy
# after the second installer's start went unanswered.
for _ in 1 2 3; do
  window=$(e2e_window)
  [ -n "$window" ] || break
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $(( X + 528 )) $(( Y + 26 )) click 1
  e2e_wait 10 gone "$first" && break
done
gone "$first" || e2e_fail "the close button did not end the installer"

e2e_step "update over the running product"
old_product=$(pgrep -f 'Tarnwick.tarnwick\.exe' | head -n 1)
start "$build/bin/installer.exe" update
updater=$started
e2e_wait 90 gone "$pid" || e2e_fail "the update did not finish on its own"
e2e_wait 10 gone "$old_product" || e2e_fail "the running product was not asked to exit"
e2e_wait 20 product_running || e2e_fail "the updated product was not started"
pending=$(run_wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null | tr -d '\r')
echo "$pending" | grep -qi "$(basename "$updater")" || e2e_fail "the updater's file is not scheduled for deletion: $pending"

e2e_step "a product that does not exit: Cancel, then Retry"
pkill -f 'Tarnwick.tarnwick\.exe'
e2e_wait 10 bash -c "! pgrep -f 'Tarnwick.tarnwick\.exe' >/dev/null"
rm -rf "$installed"
start "$build/bin/product_stub.exe" 60000
stub=$pid
sleep 2
start "$build/bin/installer.exe"
installer=$pid
e2e_wait 60 e2e_has_window || e2e_fail "the installer shows no window"
sleep 1
e2e_click_primary
e2e_wait 30 e2e_message_shown || e2e_fail "no message for a product that still runs"
sleep 1
e2e_screenshot still-running
e2e_answer_message Escape || e2e_fail "Cancel did not close the message"
kill -0 "$installer" || e2e_fail "Cancel ended the installer"
[ ! -e "$installed/tarnwick.exe" ] || e2e_fail "the install started after Cancel"
e2e_click_primary
e2e_wait 30 e2e_message_shown || e2e_fail "no message the second time"
pkill -f 'product_stub' ; kill "$stub" 2>/dev/null
e2e_wait 20 gone "$stub"
e2e_answer_message Return || e2e_fail "Retry did not close the message"
e2e_wait 60 test -f "$installed/tarnwick.exe" || e2e_fail "Retry did not start the install"
sleep 2
e2e_click_primary
e2e_wait 20 gone "$installer" || e2e_fail "the installer did not quit after the install"

for variant in damaged nopayload; do
  e2e_step "installer with a $variant payload"
  pkill -f 'Tarnwick.tarnwick\.exe'
  e2e_wait 10 bash -c "! pgrep -f 'Tarnwick.tarnwick\.exe' >/dev/null"
  rm -rf "$installed"
  start "$build/bin/installer_$variant.exe"
  e2e_wait 60 e2e_has_window || e2e_fail "the $variant installer shows no window"
  sleep 1
  e2e_click_primary
  sleep 4
  e2e_screenshot "error-$variant"
  [ ! -e "$installed/tarnwick.exe" ] || e2e_fail "the $variant installer installed something"
  e2e_click_primary # "退出"
  e2e_wait 20 gone "$pid" || e2e_fail "the exit button did not end the $variant installer"
done

echo "end-to-end runs passed; screenshots in $E2E_ARTIFACTS"
