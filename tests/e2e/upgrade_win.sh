#!/usr/bin/env bash
# The upgrade chain of the Windows installer under Wine, with Xvfb and openbox: an interactive
# install of the first version, then unattended "update" runs of the next two over the running
# product. After each run the records (read with Wine's reg), the links (read through the shell's
# link object), the version folders, the autostart entry and the running product are checked.
# Usage: upgrade_win.sh <build tree> <installer 1.7.4> <installer 1.7.5> <installer 1.7.6>
set -uo pipefail
build=$(realpath "$1")
installers=("$2" "$3" "$4")
here=$(dirname "$(readlink -f "$0")")
root=$(cd "$here/../.." && pwd)
. "$here/lib.sh"

E2E_ARTIFACTS=$build/artifacts/screenshots/windows/upgrade
rm -rf "$E2E_ARTIFACTS"
wine_dir=$build/wine
prefix=$wine_dir/prefix-gui
run_wine() { "$root/scripts/wine-run.sh" --dir "$wine_dir" --gui "$@"; }
probe() { run_wine "$build/bin/install_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }

e2e_start_display
E2E_CLEANUP_EXTRA='WINEPREFIX="$prefix" wineserver -k 2>/dev/null'

# A machine without the product: no records, no links, nothing installed, nothing running.
run_wine cmd /c exit >/dev/null 2>&1
pkill -f 'Tarnwick.*\.exe' 2>/dev/null
probe clear
installed_win='C:\Program Files\Brannock\Tarnwick'
installed="$prefix/drive_c/Program Files/Brannock/Tarnwick"
rm -rf "$installed"
work=$prefix/drive_c/e2e
rm -rf "$work"
mkdir -p "$work"

run_installer() {
  local program=$1; shift
  local copy=$work/$(basename "$program" .exe)-$RANDOM.exe
  cp "$program" "$copy"
  run_wine "$copy" "$@" >>"$build/e2e-upgrade-windows.log" 2>&1 &
  pid=$!
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# record <root\key> <value name>: the string data, "<missing>" if the value cannot be read.
record() {
  local out
  out=$(run_wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r') || { echo '<missing>'; return; }
  local data
  data=$(printf '%s\n' "$out" | sed -n "s/^    $2    REG_SZ    //p")
  [ -n "$data" ] || printf '%s\n' "$out" | grep -q "^    $2    REG_SZ" || { echo '<missing>'; return; }
  printf '%s' "$data"
}
expect_record() {
  local actual
  actual=$(record "$1" "$2")
  [ "$actual" = "$3" ] || e2e_fail "$4: $1 \"$2\" is \"$actual\", expected \"$3\""
}

# link_field <which> <field>: a field of the desktop, start-menu or pin link; "missing" if none.
link_field() {
  local out
  out=$(probe link "$1")
  [ "$out" = missing ] && { echo missing; return; }
  printf '%s\n' "$out" | sed -n "s/^$2=//p"
}
same_path() { [ "${1,,}" = "${2,,}" ]; } # Windows paths ignore case

browser_running() { pgrep -f "Tarnwick.$(echo "$1" | sed 's/\./\\./g').tarnwickbrowser\.exe" >/dev/null; }

check_state() { # <version> <last or <missing>> <step>
  local version=$1 last=$2 step=$3 root_key
  for root_key in HKCU HKLM; do
    expect_record "$root_key\\Software\\Brannock\\Tarnwick\\version" current "$version" "$step"
    expect_record "$root_key\\Software\\Brannock\\Tarnwick\\version" last "$last" "$step"
    expect_record "$root_key\\Software\\Brannock\\Tarnwick\\version" LastCheckTime 0 "$step"
  done
  local uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'
  expect_record "$uninstall" DisplayName "Varnholt $version" "$step"
  expect_record "$uninstall" UninstallString "\"$installed_win\\uninstall.exe\"" "$step"
  expect_record "$uninstall" DisplayIcon "$installed_win\\tarnwick.exe" "$step"
  expect_record "$uninstall" DisplayVersion "$version" "$step"
  expect_record "$uninstall" Publisher Brannock "$step"
  expect_record 'HKLM\Software\Brannock\Tarnwick' InstallPath "$installed_win" "$step"
  expect_record 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' Tarnwick "\"$installed_win\\tarnwick.exe\" -auto" "$step"

  same_path "$(link_field startmenu target)" "$installed_win\\tarnwick.exe" || e2e_fail "$step: start-menu link: $(link_field startmenu target)"
  same_path "$(link_field startmenu workdir)" "$installed_win" || e2e_fail "$step: start-menu link's working directory"
  [ "$(link_field startmenu description)" = Varnholt ] || e2e_fail "$step: start-menu link's description"
  [ -f "$installed/$version/tarnwickbrowser.exe" ] || e2e_fail "$step: the version folder $version is missing"
  e2e_wait 30 browser_running "$version" || e2e_fail "$step: the product does not run version $version: $(pgrep -af tarnwick)"
  [ "$(pgrep -fc 'Tarnwick.[0-9.]*.tarnwickbrowser\.exe')" -eq 1 ] || e2e_fail "$step: an older version still runs: $(pgrep -af tarnwickbrowser)"
}

e2e_step "first install of 1.7.4, interactive"
run_installer "${installers[0]}"
e2e_wait 60 e2e_has_window || e2e_fail "the installer shows no window"
sleep 2
e2e_click_primary
e2e_wait 60 test -f "$installed/1.7.4/tarnwickbrowser.exe" || e2e_fail "1.7.4 was not installed"
sleep 2
e2e_screenshot finished-1.7.4
e2e_click_primary # "立即体验": start the product
e2e_wait 20 gone "$pid" || e2e_fail "the installer did not quit after starting the product"
check_state 1.7.4 '<missing>' "after 1.7.4"
same_path "$(link_field desktop target)" "$installed_win\\tarnwick.exe" || e2e_fail "no desktop link after the first install: $(link_field desktop target)"
[ "$(link_field pin target)" = missing ] || e2e_fail "the installer pinned the browser itself"

# The user pins the browser to the taskbar.
probe pin-to "$installed_win\\1.7.4\\TarnwickBrowser.exe" >/dev/null || e2e_fail "cannot pin the browser"

e2e_step "unattended update to 1.7.5 over the running product"
run_installer "${installers[1]}" update
e2e_wait 90 gone "$pid" || e2e_fail "the 1.7.5 update did not finish on its own"
check_state 1.7.5 1.7.4 "after 1.7.5"
[ -d "$installed/1.7.4" ] || e2e_fail "1.7.4 was removed too early"
same_path "$(link_field desktop target)" "$installed_win\\tarnwick.exe" || e2e_fail "the kept desktop link is gone"
same_path "$(link_field pin target)" "$installed_win\\1.7.5\\TarnwickBrowser.exe" || e2e_fail "the pin was not retargeted: $(link_field pin target)"
same_path "$(link_field pin workdir)" "$installed_win\\1.7.5" || e2e_fail "the pin's working directory"

# The user deletes the desktop link; it stays deleted.
probe delete-link desktop >/dev/null || e2e_fail "cannot delete the desktop link"

e2e_step "unattended update to 1.7.6 over the running product"
run_installer "${installers[2]}" update
e2e_wait 90 gone "$pid" || e2e_fail "the 1.7.6 update did not finish on its own"
check_state 1.7.6 1.7.5 "after 1.7.6"
[ ! -e "$installed/1.7.4" ] || e2e_fail "the retired version 1.7.4 is still there"
[ -d "$installed/1.7.5" ] || e2e_fail "1.7.5 was removed"
[ "$(link_field desktop target)" = missing ] || e2e_fail "the desktop link the user deleted came back"
same_path "$(link_field pin target)" "$installed_win\\1.7.6\\TarnwickBrowser.exe" || e2e_fail "the pin was not retargeted to 1.7.6"

pkill -f 'Tarnwick.*\.exe' 2>/dev/null
probe clear
echo "upgrade chain passed"
