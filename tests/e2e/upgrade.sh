#!/usr/bin/env bash
# The upgrade chain through the installer's window and its updates, on a private X display with a
# window manager (Linux natively as an unprivileged user with a scratch home; Windows under Wine in
# a drawing prefix of its own in the build tree): an interactive install of the first version, then
# unattended "update" runs of the next two over the running product. After each run the records,
# the links, the version folders, the autostart entry and the running product are checked. Under
# Wine also an earlier installation recorded in the 32-bit view, in a folder of its own.
# Usage: upgrade.sh linux|win <build tree> <installer 1.7.4> <installer 1.7.5> <installer 1.7.6>
set -uo pipefail
build=$(realpath "$2")
installers=("$3" "$4" "$5")
. "$(dirname "$(readlink -f "$0")")/lib.sh"

e2e_platform "$1" upgrade wine-upgrade
e2e_artifacts "$tree/upgrade"
e2e_user_desktop
e2e_start_display
e2e_read_places
e2e_on_wine && e2e_wine_fresh
e2e_references welcome finished

# The browser of a version as the platform names it.
browser() { if e2e_on_wine; then printf '%s\\%s\\TarnwickBrowser.exe' "$installed_win" "$1"; else printf '%s/%s/tarnwickbrowser' "$installed" "$1"; fi; }
product=$(e2e_recorded_path "tarnwick$exe")

e2e_step "first install of 1.7.4, interactive"
e2e_install_interactively "${installers[0]}" "$installed/1.7.4/tarnwickbrowser" 1.7.4
e2e_launch # "立即体验": start the product
e2e_check_state 1.7.4 '<missing>' "after 1.7.4"
e2e_same_path "$(e2e_link_field desktop target)" "$product" || e2e_fail "no desktop link after the first install: $(e2e_link_field desktop target)"
[ "$(e2e_link_field pin target)" = missing ] || e2e_fail "the installer pinned the browser itself"

# The user pins the browser to the taskbar.
e2e_probe pin-to "$(browser 1.7.4)" >/dev/null || e2e_fail "cannot pin the browser"

e2e_step "unattended update to 1.7.5 over the running product"
e2e_update_to "${installers[1]}" 1.7.5 1.7.4
[ -d "$installed/1.7.4" ] || e2e_fail "1.7.4 was removed too early"
e2e_same_path "$(e2e_link_field desktop target)" "$product" || e2e_fail "the kept desktop link is gone"
e2e_same_path "$(e2e_link_field pin target)" "$(browser 1.7.5)" || e2e_fail "the pin was not retargeted: $(e2e_link_field pin target)"
e2e_same_path "$(e2e_link_field pin workdir)" "$(e2e_recorded_path 1.7.5)" || e2e_fail "the pin's working directory"

# The user deletes the desktop link; it stays deleted.
e2e_probe delete-link desktop >/dev/null || e2e_fail "cannot delete the desktop link"

e2e_step "unattended update to 1.7.6 over the running product"
e2e_update_to "${installers[2]}" 1.7.6 1.7.5
[ ! -e "$installed/1.7.4" ] || e2e_fail "the retired version 1.7.4 is still there"
[ -d "$installed/1.7.5" ] || e2e_fail "1.7.5 was removed"
[ "$(e2e_link_field desktop target)" = missing ] || e2e_fail "the desktop link the user deleted came back"
e2e_same_path "$(e2e_link_field pin target)" "$(browser 1.7.6)" || e2e_fail "the pin was not retargeted to 1.7.6"

if e2e_on_wine; then
  e2e_step "an earlier installation recorded in the 32-bit view, in a folder of its own"
  # Recorded where the installer's 32-bit releases wrote it (the test writes it with Wine's reg): an
  # unattended update must find it and install there, leaving one uninstall entry.
  e2e_stop_product
  e2e_probe clear
  installed="$prefix/drive_c/Apps/Brannock/Tarnwick"
  installed_win='C:\Apps\Brannock\Tarnwick'
  rm -rf "$installed"
  mkdir -p "$installed"
  for record in "HKLM\\Software\\Brannock\\Tarnwick InstallPath $installed_win" \
                "HKLM\\Software\\Brannock\\Tarnwick\\version current 1.7.5"; do
    read -r key name value <<<"$record"
    e2e_run_wine reg add "$key" /v "$name" /d "$value" /reg:32 /f >/dev/null 2>&1 || e2e_fail "cannot record the earlier installation"
  done
  e2e_start "${installers[2]}" update
  e2e_wait "$E2E_UPDATE_WAIT" e2e_gone "$pid" || e2e_fail "the update did not finish on its own"
  e2e_expect_exit_0 "$pid" "the update over the recorded installation"
  e2e_program_at "$installed/tarnwick" || e2e_fail "the update did not install into the recorded folder"
  [ "$(e2e_record 'HKLM\Software\Brannock\Tarnwick' InstallPath)" = "$installed_win" ] || e2e_fail "the recorded folder changed"
  e2e_expect_record 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick' InstallLocation "$installed_win" "the recorded installation"
  e2e_run_wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick' /reg:64 >/dev/null 2>&1 \
    && e2e_fail "a second uninstall entry in the 64-bit view"
  e2e_stop_product
  e2e_probe clear
  rm -rf "$prefix/drive_c/Apps"
fi
echo "upgrade chain passed"
