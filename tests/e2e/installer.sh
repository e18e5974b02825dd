#!/usr/bin/env bash
# End-to-end runs of the installer through its window on a private X display with a window manager:
# on Linux natively, as an unprivileged user with a scratch home; for Windows under Wine, in a
# drawing prefix of its own in the build tree. Every view is read from the screen and compared with
# the window's own drawing of it. The runs: an interactive install; a second copy while one runs;
# an unattended update over the running product; an update while a product that cannot be asked to
# exit runs (closed, and installed once that product has ended); an interactive install while it runs (Cancel, then Retry); the options panel (a
# refused directory, one without space, then another directory and the autostart choice); the same
# from the keyboard alone; the close button during an install; a copy that fails; installers with a
# damaged or a missing payload.
# Usage: installer.sh linux|win <build tree> <installer that can hold its deployment>
set -uo pipefail
build=$(realpath "$2")
holding_installer=$3
. "$(dirname "$(readlink -f "$0")")/lib.sh"

e2e_platform "$1" installer wine-installer
e2e_artifacts "$tree/installer"
e2e_start_display
e2e_read_places
if e2e_on_wine; then
  e2e_wine_fresh
  # Every installer copy runs from $work, where DLLs of the names it loads on first use lie
  # planted, and Wine is told to prefer such a DLL to its own: none may ever be loaded.
  # (version.dll is not planted: Wine's own user32 imports it, so Wine takes a planted one before
  # the program's first line.)
  planted="winmm wininet wsock32 dxgi"
  for dll in $planted; do cp "$build/bin/planted_dll.dll" "$work/$dll.dll"; done
  export TW_WINE_DLL_OVERRIDES="${planted// /,}=n,b"
fi
e2e_references welcome welcome-invalid welcome-nospace finished error-damaged error-copy
e2e_expect_stored_look welcome error-damaged

# Windows: the product runs as the desktop's user, started by the desktop shell, not the installer.
product_started_by_the_shell() {
  e2e_on_wine || return 0
  local parent
  parent=$(e2e_probe parent-of tarnwick.exe)
  [ "$parent" = parent=explorer.exe ] || e2e_fail "the product was not started by the desktop shell: '$parent'"
}
no_planted_dll_loaded() {
  e2e_on_wine || return 0
  ! ls "$work"/*.loaded >/dev/null 2>&1 || e2e_fail "a DLL planted beside the installer was loaded: $(ls "$work"/*.loaded)"
}

if ! e2e_on_wine; then
  e2e_step "an update with no display to show its window on fails at once and changes nothing"
  out=$(env -u DISPLAY "${as_user[@]}" "$(e2e_user_copy "$build/bin/installer" -nodisplay)" update 2>&1)
  code=$?
  [ "$code" -eq 1 ] || e2e_fail "the run with no display ended with $code: $out"
  grep -q 'no display to show the window on' <<<"$out" || e2e_fail "the run with no display did not say why: $out"
  # shellcheck disable=SC2015 # fails unless every condition holds
  [ ! -e "$installed" ] && [ ! -e "$machine_db" ] && [ "$(e2e_count_entries "$extraction_parent")" -eq 0 ] \
    || e2e_fail "the run with no display installed, recorded or extracted something"
fi

e2e_step "interactive install"
e2e_install_interactively "$build/bin/installer$exe" "$installed/tarnwick" "the product"
e2e_wait 30 test -f "$installed/1.7.4/swiftshader/libGLESv2.dll" || e2e_fail "the version folder is incomplete"
interactive=$started
e2e_check_desktop "the interactive install" "$(e2e_recorded_path "tarnwick$exe")"
e2e_launch
e2e_wait "$E2E_PRODUCT_WAIT" e2e_product_running || e2e_fail "the installed product is not running"
product_started_by_the_shell
# Only an update run deletes its own file; an interactive one leaves it.
e2e_deletion_scheduled "$interactive" && e2e_fail "the interactive installer deleted its own file or scheduled its deletion"
[ "$(e2e_count_entries "$extraction_parent")" -eq 0 ] || e2e_fail "the extraction directory was left behind"
no_planted_dll_loaded

e2e_step "a second installer while one runs"
e2e_second_installer "$build/bin/installer$exe" 30
[ "$(xdotool search --onlyvisible --name '^Varnholt[0-9]' | wc -l)" -eq 1 ] || e2e_fail "more than one installer window"
# The title bar's close button; clicked again if a click made while the window was still busy
# after the second installer's start went unanswered.
for _ in 1 2 3; do
  e2e_click_close || break
  e2e_wait 10 e2e_gone "$first" && break
done
e2e_gone "$first" || e2e_fail "the close button did not end the installer"
e2e_expect_exit_0 "$first" "the installer closed"

if ! e2e_on_wine && [ "$(id -u)" -eq 0 ]; then
  e2e_step "an installer guard the user may not open counts as another installer"
  guard=$home/runtime/Installer-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_Tarnwick.lock
  rm -f "$guard"
  install -m 600 -o root /dev/null "$guard"
  e2e_start "$build/bin/installer"
  e2e_wait 15 e2e_gone "$pid" || e2e_fail "the installer ran although its guard could not be opened"
  e2e_expect_exit_0 "$pid" "the refused installer"
  rm -f "$guard"
elif ! e2e_on_wine; then
  e2e_skip unopenable_guard "needs root to make a guard the test user may not open"
fi

e2e_step "update over the running product"
e2e_update_running "$build/bin/installer$exe" 10
product_started_by_the_shell
e2e_deletion_scheduled "$updater" || e2e_fail "the updater's file was neither deleted nor scheduled for deletion"

e2e_step "an update while a product that cannot be asked to exit runs: the welcome view"
e2e_stop_product
rm -rf "$installed"
e2e_start_stand_in
e2e_start "$build/bin/installer$exe" update
e2e_expect_view welcome "the update that could not stop the product" 60
[ ! -e "$installed/tarnwick$exe" ] || e2e_fail "the update installed while the product ran"
e2e_click_close
e2e_wait "$E2E_QUIT_WAIT" e2e_gone "$pid" || e2e_fail "the close button did not end the update"
e2e_expect_exit_0 "$pid" "the update closed"

e2e_step "the update in its welcome view installed once that product has ended: it starts the product and ends by itself"
e2e_start "$build/bin/installer$exe" update
fell_back=$started
e2e_expect_view welcome "the update that could not stop the product" 60
e2e_stop_stand_in
e2e_click_primary
e2e_wait "$E2E_UPDATE_WAIT" e2e_gone "$pid" || e2e_fail "the update did not end by itself after its install"
e2e_expect_exit_0 "$pid" "the update installed from its welcome view"
e2e_wait "$E2E_PRODUCT_WAIT" e2e_product_running || e2e_fail "the update installed from its welcome view did not start the product"
product_started_by_the_shell
e2e_deletion_scheduled "$fell_back" || e2e_fail "the update installed from its welcome view neither deleted its file nor scheduled its deletion"

e2e_step "an interactive install while that product runs: Cancel, then Retry"
e2e_stop_product
rm -rf "$installed"
e2e_start_stand_in
e2e_open installer "$build/bin/installer$exe"
e2e_expect_refusal
e2e_stop_stand_in
e2e_retry_install

e2e_step "the options panel: a refused directory, one without space, then another directory"
e2e_stop_product
e2e_probe clear >/dev/null
rm -rf "$installed"
# The product's folders cannot be made where a file has the company's name.
blocked=$work/blocked
chosen=$work/chosen
mkdir -p "$blocked" "$chosen"
touch "$blocked/Brannock"
e2e_on_wine || [ "$(id -u)" -ne 0 ] || chown 65534:65534 "$chosen"
e2e_open installer "$build/bin/installer$exe"
e2e_click_until "${E2E_AT_MORE_OPTIONS[@]}" "the options button" e2e_window_high "$E2E_EXPANDED_HEIGHT" # "更多选项": the panel opens
if e2e_small_volume; then
  e2e_choose_directory "$small_volume"
  e2e_click_primary
  e2e_expect_view welcome-nospace "a directory on a full volume"
else
  if [ "$(id -u)" -eq 0 ]; then
    e2e_skip full_volume "no volume too small for the install could be mounted here"
  else
    e2e_skip full_volume "needs root to mount a volume too small for the install"
  fi
fi
e2e_choose_directory "$(e2e_native_path "$blocked")"
e2e_click_primary
e2e_expect_view welcome-invalid "a refused directory"
# shellcheck disable=SC2015 # fails unless every condition holds
[ ! -e "$installed" ] && [ -z "$(ls -A "$chosen")" ] || e2e_fail "a refused directory was installed to"
e2e_click_close
e2e_wait "$E2E_QUIT_WAIT" e2e_gone "$pid" || e2e_fail "the close button did not end the installer"
e2e_expect_exit_0 "$pid" "the installer closed in its options"
e2e_remove_small_volume
# A new run: the folder dialog starts in the folder of the directory shown, which the refused one
# has made a file.
e2e_open installer "$build/bin/installer$exe"
e2e_click_until "${E2E_AT_MORE_OPTIONS[@]}" "the options button" e2e_window_high "$E2E_EXPANDED_HEIGHT"
e2e_choose_directory "$(e2e_native_path "$chosen")"
e2e_click_content "${E2E_AT_AUTOSTART[@]}" # the autostart tick box: off
e2e_click_primary
installed=$chosen/Brannock/Tarnwick
installed_win=$(e2e_native_path "$installed")
e2e_wait 60 e2e_program_at "$installed/tarnwick" || e2e_fail "the product was not installed in the chosen directory"
e2e_launch
e2e_same_path "$(e2e_record 'HKLM\Software\Brannock\Tarnwick' InstallPath)" "$(e2e_recorded_path)" \
  || e2e_fail "the chosen directory is not recorded: $(e2e_record 'HKLM\Software\Brannock\Tarnwick' InstallPath)"
[ "$(e2e_record 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' Tarnwick)" = '<missing>' ] \
  || e2e_fail "autostart was recorded although its tick box was turned off"
e2e_on_wine || [ "$(e2e_link_field autostart target)" = missing ] \
  || e2e_fail "the desktop's autostart entry was written although its tick box was turned off"
e2e_stop_product
e2e_probe clear >/dev/null
e2e_default_install_folder

e2e_step "the keyboard alone: the options, another directory, autostart off, install and launch"
rm -rf "$installed"
typed=$work/typed
mkdir -p "$typed"
e2e_on_wine || [ "$(id -u)" -ne 0 ] || chown 65534:65534 "$typed"
e2e_open installer "$build/bin/installer$exe"
xdotool windowactivate --sync "$(e2e_window)"
e2e_keys Tab Tab Tab space # the install button, the licence link, the options button: the panel opens
e2e_wait 5 e2e_window_high "$E2E_EXPANDED_HEIGHT" || e2e_fail "Tab and Space did not open the options panel"
e2e_keys Tab Tab space # the directory field, the browse button: the folder dialog
e2e_type_into_folder_dialog "$(e2e_native_path "$typed")"
# The focus is back on the browse button; next come the autostart tick box, then round to the
# install button.
e2e_keys Tab space
e2e_screen
cp "$E2E_SCREEN" "$E2E_ARTIFACTS/keyboard-options.png"
e2e_keys Tab Return
installed=$typed/Brannock/Tarnwick
installed_win=$(e2e_native_path "$installed")
e2e_wait 60 e2e_program_at "$installed/tarnwick" || e2e_fail "the product was not installed in the directory typed into the folder dialog"
e2e_expect_view finished "the install started from the keyboard" 60
e2e_keys Tab Return # the launch button
e2e_wait "$E2E_QUIT_WAIT" e2e_gone "$pid" || e2e_fail "Tab and Return on the launch button did not end the installer"
e2e_expect_exit_0 "$pid" "the installer used from the keyboard"
e2e_wait "$E2E_PRODUCT_WAIT" e2e_product_running || e2e_fail "the launch button pressed from the keyboard did not start the product"
e2e_same_path "$(e2e_record 'HKLM\Software\Brannock\Tarnwick' InstallPath)" "$(e2e_recorded_path)" \
  || e2e_fail "the typed directory is not recorded: $(e2e_record 'HKLM\Software\Brannock\Tarnwick' InstallPath)"
[ "$(e2e_record 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' Tarnwick)" = '<missing>' ] \
  || e2e_fail "autostart was recorded although its tick box was turned off from the keyboard"
e2e_stop_product
e2e_probe clear >/dev/null
e2e_default_install_folder

e2e_step "the close button during an install does nothing; after it, it ends the installer"
release=$work/release-deployment
rm -rf "$installed" "$release"
TW_HOLD_AT_STEP=2 TW_HOLD_UNTIL=$(e2e_native_path "$release") e2e_open "holding installer" "$holding_installer"
e2e_click_primary
e2e_wait 60 e2e_journal_present || e2e_fail "the deployment did not begin"
e2e_click_close
e2e_wait 3 e2e_gone "$pid" && e2e_fail "the close button ended the installer during its install"
touch "$release"
e2e_expect_view finished "the install went on after a click on the close button" 120
e2e_click_close
e2e_wait "$E2E_QUIT_WAIT" e2e_gone "$pid" || e2e_fail "the close button did not end the installer after its install"
e2e_expect_exit_0 "$pid" "the installer closed after its install"
# A started product shows only after its own start-up (under Wine the shell starts it): watched
# for the whole time a start may take.
e2e_wait "$E2E_PRODUCT_WAIT" e2e_product_running && e2e_fail "the close button started the product"

e2e_step "a copy that fails: the error view says so, and its exit button ends the installer"
e2e_probe clear >/dev/null
e2e_block_copies
e2e_open installer "$build/bin/installer$exe"
e2e_click_until "${E2E_AT_PRIMARY[@]}" "the install button" e2e_view_left welcome
e2e_expect_view error-copy "the failed copy" 120
e2e_click_primary # "退出"
e2e_wait "$E2E_QUIT_WAIT" e2e_gone "$pid" || e2e_fail "the exit button did not end the installer"
e2e_expect_exit_0 "$pid" "the installer whose copy failed"
e2e_unblock_copies

for variant in damaged nopayload; do
  e2e_step "installer with a $variant payload"
  rm -rf "$installed"
  e2e_expect_failed_install "$variant"
done

no_planted_dll_loaded
echo "end-to-end runs passed; screenshots in $E2E_ARTIFACTS"
