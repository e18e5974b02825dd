#!/usr/bin/env bash
# End-to-end runs of the Linux installer under Xvfb, as an unprivileged user with a scratch home:
# an interactive install, an unattended update over the running product, a second copy while one
# runs, and installers with a damaged or a missing payload.
# Usage: installer_linux.sh <build tree>
set -uo pipefail
build=$(realpath "$1")
here=$(dirname "$(readlink -f "$0")")
. "$here/lib.sh"

E2E_ARTIFACTS=$build/artifacts/screenshots/linux
rm -rf "$E2E_ARTIFACTS"
e2e_linux_home tw-e2e

installed=$home/data/Brannock/Tarnwick
# Read from /proc/locks: trying the lock with flock would make a product that starts meanwhile
# find its mutex taken (and would create a missing lock file as root).
lock_held() {
  local inode
  inode=$(stat -c %i "$home/runtime/$1.lock" 2>/dev/null) || return 1
  grep -q ":$inode " /proc/locks
}
product_running() { lock_held SornetApp-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_acc && lock_held tarnwick_9a3c5e71-2b8d-4e60-b1f4-7c05d2e8a693; }

# start <program> [arguments...]: a copy of the program, started as the test user; sets $pid.
start() {
  local program=$1; shift
  started=$(e2e_user_copy "$program" "-$RANDOM")
  "${as_user[@]}" "$started" "$@" >>"$work/installer.log" 2>&1 &
  pid=$!
}

gone() { ! kill -0 "$1" 2>/dev/null; }

e2e_start_display
E2E_CLEANUP_EXTRA='pkill -f "$installed/tarnwick" 2>/dev/null; pkill -f "$home/bin/installer" 2>/dev/null; cp "$work/installer.log" "$build/e2e-linux.log" 2>/dev/null; rm -rf "$work"'

e2e_step "interactive install"
start "$build/bin/installer"
e2e_wait 20 e2e_has_window || e2e_fail "the installer shows no window"
sleep 1
e2e_screenshot welcome
e2e_click_primary
e2e_wait 60 test -x "$installed/tarnwick" || e2e_fail "the product was not installed"
e2e_wait 30 test -f "$installed/1.7.4/swiftshader/libGLESv2.dll" || e2e_fail "the version folder is incomplete"
sleep 1.5
e2e_screenshot finished
e2e_click_primary
e2e_wait 10 gone "$pid" || e2e_fail "the installer did not quit after starting the product"
e2e_wait 10 product_running || e2e_fail "the installed product is not running"
[ -z "$(ls -A "$home/tmp/Install-Tarnwick" 2>/dev/null)" ] || e2e_fail "the extraction directory was left behind"

e2e_step "a second installer while one runs"
start "$build/bin/installer"
first=$pid
e2e_wait 20 e2e_has_window || e2e_fail "the first installer shows no window"
start "$build/bin/installer"
second=$pid
e2e_wait 15 gone "$second" || e2e_fail "the second installer keeps running"
wait "$second"; code=$?
[ "$code" -eq 0 ] || e2e_fail "the second installer ended with code $code"
kill -0 "$first" 2>/dev/null || e2e_fail "the first installer ended too"
[ "$(xdotool search --name 'Varnholt1.7.4' | wc -l)" -eq 1 ] || e2e_fail "more than one installer window"
window=$(e2e_window)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $(( X + 528 )) $(( Y + 26 )) click 1   # the title bar's close button
e2e_wait 10 gone "$first" || e2e_fail "the close button did not end the installer"

if [ "$(id -u)" -eq 0 ]; then
  e2e_step "an installer guard the user may not open counts as another installer"
  guard=$home/runtime/Installer-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_Tarnwick.lock
  rm -f "$guard"
  install -m 600 -o root /dev/null "$guard"
  start "$build/bin/installer"
  e2e_wait 15 gone "$pid" || e2e_fail "the installer ran although its guard could not be opened"
  wait "$pid"; code=$?
  [ "$code" -eq 0 ] || e2e_fail "the refused installer ended with code $code"
  rm -f "$guard"
fi

e2e_step "update over the running product"
old_product=$(pgrep -u 65534 -f "$installed/tarnwick" || pgrep -f "$installed/tarnwick")
start "$build/bin/installer" update
updater=$started
e2e_wait 60 gone "$pid" || e2e_fail "the update did not finish on its own"
e2e_wait 5 gone "$old_product" || e2e_fail "the running product ($old_product) was not asked to exit: $(pgrep -af tarnwick)"
e2e_wait 10 product_running || e2e_fail "the updated product was not started"
[ ! -e "$updater" ] || e2e_fail "the updater's file was not deleted"

e2e_step "a product that does not exit: Cancel, then Retry"
# Everything running from the install folder ends first (the product and its browser), or the
# stand-in could not take the product's mutexes.
# (A function, not "bash -c": pgrep would find that shell's own command line.)
install_folder_idle() { ! pgrep -f "$installed/" >/dev/null; }
pkill -f "$installed/" 2>/dev/null
e2e_wait 20 install_folder_idle || e2e_fail "the product did not end: $(pgrep -af "$installed/")"
rm -rf "$installed"
start "$build/bin/product_stub" 60000
stub=$pid
e2e_wait 20 product_running || e2e_fail "the stand-in product does not hold the mutexes ($(gone "$stub" && echo "it ended" || echo "it runs"))"
start "$build/bin/installer"
installer=$pid
e2e_wait 20 e2e_has_window || e2e_fail "the installer shows no window"
e2e_click_primary
e2e_wait 20 e2e_message_shown || e2e_fail "no message for a product that still runs"
e2e_screenshot still-running
e2e_click_alert_button cancel || e2e_fail "Cancel did not close the message"
kill -0 "$installer" || e2e_fail "Cancel ended the installer"
[ ! -e "$installed/tarnwick" ] || e2e_fail "the install started after Cancel"
e2e_click_primary
e2e_wait 20 e2e_message_shown || e2e_fail "no message the second time"
kill "$stub"
e2e_wait 10 bash -c "! kill -0 $stub 2>/dev/null"
e2e_click_alert_button retry || e2e_fail "Retry did not close the message"
e2e_wait 60 test -x "$installed/tarnwick" || e2e_fail "Retry did not start the install"
sleep 1.5
e2e_click_primary
e2e_wait 10 gone "$installer" || e2e_fail "the installer did not quit after the install"

for variant in damaged nopayload; do
  e2e_step "installer with a $variant payload"
  rm -rf "$installed"
  pkill -f "$installed/tarnwick" 2>/dev/null
  start "$build/bin/installer_$variant"
  e2e_wait 20 e2e_has_window || e2e_fail "the $variant installer shows no window"
  e2e_click_primary
  sleep 3
  e2e_screenshot "error-$variant"
  [ ! -e "$installed/tarnwick" ] || e2e_fail "the $variant installer installed something"
  e2e_click_primary # "退出"
  e2e_wait 10 gone "$pid" || e2e_fail "the exit button did not end the $variant installer"
done

echo "end-to-end runs passed; screenshots in $E2E_ARTIFACTS"
