#!/usr/bin/env bash
# Silent runs as deployment tools start them, on a private X display (Linux natively as an
# unprivileged user with a scratch home; Windows under Wine in a drawing prefix of its own): each
# run must end on its own with its exit code and never show a window. A silent install into a
# chosen folder without autostart, desktop link or start of the product, its log where asked; a
# silent run over a product that exits when asked and over one that will not; a damaged payload,
# a full volume and a refused folder; a file of the installation in use, left for the next restart
# (Windows); a second installer while one runs; a switch the installer does not know.
# Usage: silent.sh linux|win <build tree>
set -uo pipefail
build=$(realpath "$2")
. "$(dirname "$(readlink -f "$0")")/lib.sh"

e2e_platform "$1" silent wine-silent
e2e_artifacts "$tree/silent"
e2e_user_desktop
e2e_start_display
if e2e_on_wine; then
  e2e_wine_stop
  e2e_wine_fresh
fi

# The switches and codes of the platform's convention.
if e2e_on_wine; then
  silent=(/quiet) passive=(/passive) no_extras=(AUTOSTART=0 DESKTOPSHORTCUT=0 LAUNCH=0)
  dir_switch() { printf 'INSTALLDIR=%s' "$(e2e_native_path "$1")"; }
  log_switch=(/log) unknown=/S
  ok=0 failed=1603 another=1618 bad=1639 running=32
else
  silent=(--silent) passive=(--passive) no_extras=(--no-autostart --no-desktop-link --no-launch)
  dir_switch() { printf -- '--dir=%s' "$1"; }
  log_switch=(--log) unknown=--quiet
  ok=0 failed=1 another=4 bad=2 running=5
fi

# run_silent <expected code> <what> <program> [arguments...]: the run, which must end on its own
# within a minute with that code and never map a window. Under Wine the probe reports the whole code
# (the script sees only its lowest eight bits).
# With window_allowed set, the window may show (the progress-only run's): nothing is clicked, so
# the run must close it itself.
run_silent() {
  local expected=$1 what=$2 program=$3 code_file=$work/exit-code code; shift 3
  rm -f "$code_file"
  if e2e_on_wine; then
    started=$work/$(basename "$program" .exe)-$RANDOM.exe
    cp "$program" "$started"
    e2e_run_wine "$build/bin/install_probe.exe" exit-code-of "$(e2e_native_path "$started")" "$@" >"$code_file" 2>>"$E2E_LOG" &
  else
    started=$(e2e_user_copy "$program" "-$RANDOM")
    { "${as_user[@]}" "$started" "$@" >>"$E2E_LOG" 2>&1; echo $? >"$code_file"; } &
  fi
  pid=$!
  local end=$(( SECONDS + 60 ))
  while kill -0 "$pid" 2>/dev/null; do
    [ -z "${window_allowed:-}" ] && e2e_has_window && e2e_fail "$what: a window showed"
    [ "$SECONDS" -lt "$end" ] || e2e_fail "$what: the run did not end on its own"
    sleep 0.1
  done
  wait "$pid"
  code=$(tr -d '\r\n' <"$code_file" 2>/dev/null)
  [ "$code" = "$expected" ] || e2e_fail "$what: exit code ${code:-none}, not $expected"
}

installer=$build/bin/installer$exe
chosen=$work/apps
e2e_on_wine && chosen=$prefix/drive_c/Apps
log=$(e2e_writable_folder)/deployment.log

e2e_step "a silent install into a chosen folder: no autostart, no desktop link, the product not started"
mkdir -p "$chosen"
[ "$(id -u)" -ne 0 ] || chown 65534:65534 "$chosen"
run_silent "$ok" "the silent install" "$installer" "${silent[@]}" "$(dir_switch "$chosen")" "${no_extras[@]}" "${log_switch[@]}" "$(e2e_native_path "$log")"
installed=$chosen/Brannock/Tarnwick
installed_win=$(e2e_native_path "$installed")
e2e_program_at "$installed/tarnwick" || e2e_fail "the product is not in the chosen folder"
[ "$(e2e_record 'HKLM\Software\Brannock\Tarnwick' InstallPath)" = "$(e2e_recorded_path)" ] || e2e_fail "the recorded folder is not the chosen one"
# What a deployment tool detects the installed version by.
[ "$(e2e_record 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick' DisplayVersion)" = 1.7.4 ] || e2e_fail "no DisplayVersion for a deployment tool"
[ "$(e2e_record 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' Tarnwick)" = '<missing>' ] || e2e_fail "autostart was recorded"
[ "$(e2e_link_field desktop target)" = missing ] || e2e_fail "a desktop link was made"
e2e_product_running && e2e_fail "the product was started"
grep -q "silent run ended, exit code 0" "$log" || e2e_fail "the log asked for has no record of the run"

e2e_step "silent over the running product, which exits when asked"
e2e_start_installed_product
e2e_wait 30 e2e_product_running || e2e_fail "the product did not start"
run_silent "$ok" "the silent run over the running product" "$installer" "${silent[@]}" "$(dir_switch "$chosen")"
e2e_wait "$E2E_PRODUCT_WAIT" e2e_product_running || e2e_fail "the product was not started again"
e2e_stop_product

e2e_step "silent while a product runs that will not exit: its code, the product left running, nothing changed"
before=$(e2e_tree_digest "$installed")
e2e_start_stand_in
run_silent "$running" "the silent run beside a product that will not exit" "$installer" "${silent[@]}" "$(dir_switch "$chosen")"
kill -0 "$stub" 2>/dev/null || e2e_fail "the product that would not exit was ended"
[ "$(e2e_tree_digest "$installed")" = "$before" ] || e2e_fail "the install folder changed"
e2e_stop_stand_in

e2e_step "the progress alone: the window closes itself"
window_allowed=1 run_silent "$ok" "the run with progress" "$installer" "${passive[@]}" "$(dir_switch "$chosen")" "${no_extras[@]}"
e2e_has_window && e2e_fail "the progress window stayed"
before=$(e2e_tree_digest "$installed")

e2e_step "a damaged payload, a full volume and a refused folder: the failure's code, the cause in the log, the installation untouched"
run_silent "$failed" "the damaged payload" "$build/bin/installer_damaged$exe" "${silent[@]}" "$(dir_switch "$chosen")" "${log_switch[@]}" "$(e2e_native_path "$log")"
grep -q "the package is damaged" "$log" || e2e_fail "the log does not name the damaged package"
: >"$work/a-file"
run_silent "$failed" "the refused folder" "$installer" "${silent[@]}" "$(dir_switch "$work/a-file")" "${log_switch[@]}" "$(e2e_native_path "$log")"
grep -q "directory refused" "$log" || e2e_fail "the log does not name the refused folder"
if e2e_small_volume; then
  run_silent "$failed" "the full volume" "$installer" "${silent[@]}" "$(dir_switch "$E2E_SMALL_MOUNT/apps")" "${log_switch[@]}" "$(e2e_native_path "$log")"
  grep -qF "directory refused, less than 200 MiB free: $(e2e_native_path "$E2E_SMALL_MOUNT/apps")" "$log" \
    || e2e_fail "the log does not name the full volume"
  e2e_remove_small_volume
else
  e2e_skip full_volume "no volume too small for the install could be mounted here"
fi
[ "$(e2e_tree_digest "$installed")" = "$before" ] || e2e_fail "a failed run changed the installation"

if e2e_on_wine; then
  e2e_step "a file of the installation in use: installed, the file left for the next restart, its code"
  # The uninstaller running (a program that keeps running as long as asked): the product is not
  # running, so nothing asks it to exit, and Windows lets a running program be renamed, not deleted.
  cp "$build/bin/args_probe.exe" "$installed/uninstall.exe"
  TW_PROBE_OUT=$(e2e_native_path "$work/uninstaller-started") TW_PROBE_SLEEP_MS=120000 \
    e2e_run_wine "$installed_win\\uninstall.exe" >>"$E2E_LOG" 2>&1 &
  e2e_wait 30 test -s "$work/uninstaller-started" || e2e_fail "the stand-in uninstaller did not start"
  run_silent 3010 "the install beside a file in use" "$installer" "${silent[@]}" "$(dir_switch "$chosen")" "${log_switch[@]}" "$(e2e_native_path "$log")"
  grep -q "a file in use is left to be deleted at the next restart" "$log" || e2e_fail "the log does not say a file is left for the restart"
  cmp -s "$installed/uninstall.exe" "$build/bin/uninstall.exe" || e2e_fail "the uninstaller in use was not replaced"
  aside=$(find "$installed" -maxdepth 1 -name 'uninstall.exe_*' -printf '%f\n' | head -n 1)
  [ -n "$aside" ] || e2e_fail "the uninstaller in use was not moved aside"
  e2e_deletion_scheduled "$aside" || e2e_fail "$aside is not scheduled for deletion at the next restart"
  e2e_kill_matching 'args_probe\.exe|uninstall\.exe'
fi

e2e_step "a second installer while one runs, and a switch the installer does not know"
e2e_start "$installer"
first=$pid
e2e_wait "$E2E_WINDOW_WAIT" e2e_has_window || e2e_fail "the first installer shows no window"
code_file=$work/exit-code
if e2e_on_wine; then
  cp "$installer" "$work/second.exe"
  e2e_run_wine "$build/bin/install_probe.exe" exit-code-of "$(e2e_native_path "$work/second.exe")" "${silent[@]}" >"$code_file" 2>>"$E2E_LOG"
else
  second=$(e2e_user_copy "$installer" -second)
  "${as_user[@]}" "$second" "${silent[@]}" >>"$E2E_LOG" 2>&1
  echo $? >"$code_file"
fi
[ "$(tr -d '\r\n' <"$code_file")" = "$another" ] || e2e_fail "the second installer's code: $(cat "$code_file"), not $another"
kill "$first" 2>/dev/null
e2e_kill_matching "$(e2e_copy_pattern "$started")"
run_silent "$bad" "the unknown switch" "$installer" "$unknown"
e2e_on_wine || grep -q "^installer.*: unknown .*$unknown" "$E2E_LOG" || e2e_fail "no line says why the switch was refused"
echo "silent runs passed"
