#!/usr/bin/env bash
# The upgrade chain of the Linux installer under Xvfb, as an unprivileged user with a scratch
# home: an interactive install of the first version, then unattended "update" runs of the next
# two over the running product. After each run the records (read from the databases), the links,
# the version folders, the autostart entry and the running product are checked.
# Usage: upgrade_linux.sh <build tree> <installer 1.7.4> <installer 1.7.5> <installer 1.7.6>
set -uo pipefail
build=$(realpath "$1")
installers=("$2" "$3" "$4")
here=$(dirname "$(readlink -f "$0")")
. "$here/lib.sh"

E2E_ARTIFACTS=$build/artifacts/screenshots/linux/upgrade
rm -rf "$E2E_ARTIFACTS"
e2e_linux_home tw-upgrade
mkdir -p "$home/Desktop"
[ "$(id -u)" -eq 0 ] && chown 65534:65534 "$home/Desktop"
installed=$home/data/Brannock/Tarnwick
# The probe runs from the home: the build tree may lie where the test user cannot reach it.
probe=$(e2e_user_copy "$build/bin/install_probe")
user_db=$home/config/Brannock/HKEY_CURRENT_USER.db
machine_db=$home/data/Brannock/HKEY_LOCAL_MACHINE.db

# run_installer <program> [arguments...]: a copy of the program, started as the test user.
run_installer() {
  local program=$1; shift
  local copy
  copy=$(e2e_user_copy "$program" "-$RANDOM")
  "${as_user[@]}" "$copy" "$@" >>"$work/installer.log" 2>&1 &
  pid=$!
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# record <database> <key> <value name>: the value's data, "<missing>" if there is none.
record() {
  sqlite3 -readonly "$1" "SELECT coalesce((SELECT data FROM registry_values WHERE key = '$2' COLLATE NOCASE AND name = '$3' COLLATE NOCASE), '<missing>')"
}
expect_record() {
  local actual
  actual=$(record "$1" "$2" "$3")
  [ "$actual" = "$4" ] || e2e_fail "$5: $2 \"$3\" is \"$actual\", expected \"$4\""
}

# link_field <which> <field>: a field of the desktop, start-menu or pin link; "missing" if none.
link_field() {
  local out
  out=$(e2e_as_user "$probe" link "$1" 2>&1)
  [ "$out" = missing ] && { echo missing; return; }
  printf '%s\n' "$out" | sed -n "s/^$2=//p"
}

check_state() { # <version> <last or <missing>> <step>
  local version=$1 last=$2 step=$3 db
  for db in "$user_db" "$machine_db"; do
    expect_record "$db" 'Software\Brannock\Tarnwick\version' current "$version" "$step"
    expect_record "$db" 'Software\Brannock\Tarnwick\version' last "$last" "$step"
    expect_record "$db" 'Software\Brannock\Tarnwick\version' LastCheckTime 0 "$step"
  done
  local uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'
  expect_record "$machine_db" "$uninstall" DisplayName "Varnholt $version" "$step"
  expect_record "$machine_db" "$uninstall" UninstallString "\"$installed/uninstall\"" "$step"
  expect_record "$machine_db" "$uninstall" DisplayIcon "$installed/tarnwick" "$step"
  expect_record "$machine_db" "$uninstall" DisplayVersion "$version" "$step"
  expect_record "$machine_db" "$uninstall" Publisher Brannock "$step"
  expect_record "$machine_db" 'Software\Brannock\Tarnwick' InstallPath "$installed" "$step"
  expect_record "$user_db" 'Software\Microsoft\Windows\CurrentVersion\Run' Tarnwick "\"$installed/tarnwick\" -auto" "$step"

  [ "$(link_field startmenu target)" = "$installed/tarnwick" ] || e2e_fail "$step: start-menu link: $(link_field startmenu target)"
  [ "$(link_field startmenu workdir)" = "$installed" ] || e2e_fail "$step: start-menu link's working directory"
  [ "$(link_field startmenu description)" = Varnholt ] || e2e_fail "$step: start-menu link's description"
  [ -x "$installed/$version/tarnwickbrowser" ] || e2e_fail "$step: the version folder $version is missing"
  e2e_wait 15 pgrep -f "^$installed/$version/tarnwickbrowser" >/dev/null \
    || e2e_fail "$step: the product does not run version $version: $(pgrep -af tarnwick)"
  [ "$(pgrep -fc "^$installed/[0-9.]*/tarnwickbrowser")" -eq 1 ] || e2e_fail "$step: an older version still runs: $(pgrep -af tarnwickbrowser)"
}

e2e_start_display
E2E_CLEANUP_EXTRA='pkill -f "$installed/" 2>/dev/null; pkill -f "$home/bin/" 2>/dev/null; cp "$work/installer.log" "$build/e2e-upgrade-linux.log" 2>/dev/null; rm -rf "$work"'

e2e_step "first install of 1.7.4, interactive"
run_installer "${installers[0]}"
e2e_wait 20 e2e_has_window || e2e_fail "the installer shows no window"
sleep 1
e2e_click_primary
e2e_wait 60 test -x "$installed/1.7.4/tarnwickbrowser" || e2e_fail "1.7.4 was not installed"
sleep 1.5
e2e_screenshot finished-1.7.4
e2e_click_primary # "立即体验": start the product
e2e_wait 10 gone "$pid" || e2e_fail "the installer did not quit after starting the product"
check_state 1.7.4 '<missing>' "after 1.7.4"
[ "$(link_field desktop target)" = "$installed/tarnwick" ] || e2e_fail "no desktop link after the first install"
[ "$(link_field pin target)" = missing ] || e2e_fail "the installer pinned the browser itself"

# The user pins the browser to the taskbar.
e2e_as_user "$probe" pin-to "$installed/1.7.4/tarnwickbrowser" || e2e_fail "cannot pin the browser"

e2e_step "unattended update to 1.7.5 over the running product"
run_installer "${installers[1]}" update
e2e_wait 60 gone "$pid" || e2e_fail "the 1.7.5 update did not finish on its own"
check_state 1.7.5 1.7.4 "after 1.7.5"
[ -d "$installed/1.7.4" ] || e2e_fail "1.7.4 was removed too early"
[ "$(link_field desktop target)" = "$installed/tarnwick" ] || e2e_fail "the kept desktop link is gone"
[ "$(link_field pin target)" = "$installed/1.7.5/tarnwickbrowser" ] || e2e_fail "the pin was not retargeted: $(link_field pin target)"
[ "$(link_field pin workdir)" = "$installed/1.7.5" ] || e2e_fail "the pin's working directory"

# The user deletes the desktop link; it stays deleted.
e2e_as_user "$probe" delete-link desktop || e2e_fail "cannot delete the desktop link"

e2e_step "unattended update to 1.7.6 over the running product"
run_installer "${installers[2]}" update
e2e_wait 60 gone "$pid" || e2e_fail "the 1.7.6 update did not finish on its own"
check_state 1.7.6 1.7.5 "after 1.7.6"
[ ! -e "$installed/1.7.4" ] || e2e_fail "the retired version 1.7.4 is still there"
[ -d "$installed/1.7.5" ] || e2e_fail "1.7.5 was removed"
[ "$(link_field desktop target)" = missing ] || e2e_fail "the desktop link the user deleted came back"
[ "$(link_field pin target)" = "$installed/1.7.6/tarnwickbrowser" ] || e2e_fail "the pin was not retargeted to 1.7.6"

echo "upgrade chain passed"
