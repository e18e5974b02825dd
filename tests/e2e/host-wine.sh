# shellcheck shell=bash
# The Wine host of the end-to-end scripts (sourced by e2e_host in lib.sh when the platform is
# win): the build tree's drawing prefix, Windows programs started in it, the records read with
# Wine's reg, the prefix's own processes. host-linux.sh defines the same shared functions (from
# e2e_user_desktop on) for Linux; the set-up functions before them are Wine's own.
#
# Globals set here: wine_dir, prefix, wine_run, exe, the platform's waits (E2E_WINDOW_WAIT,
# E2E_MESSAGE_WAIT, E2E_QUIT_WAIT, E2E_PRODUCT_WAIT, E2E_UPDATE_WAIT, E2E_BROWSER_WAIT) (e2e_wine); installed, installed_win, work,
# extraction_parent (e2e_wine_fresh); E2E_HOLDER (e2e_block_copies); started, pid (e2e_start).
# Globals read here: build, E2E_ROOT, E2E_LOG, earlier_tree (e2e_kill_loop_prepare).
# shellcheck disable=SC2034,SC2154 # the globals above pass between these files and the scripts

# --- Set-up ------------------------------------------------------------------------------------

# Windows: the drawing Wine prefix kept in <folder> of the build tree. Sets wine_dir, prefix,
# wine_run, the command prefix that runs a Windows program there (started in the background it
# keeps the program's process id), exe and the platform's waits: Wine is slower to start programs
# and to draw their windows.
e2e_wine() {
  wine_dir=$1
  prefix=$wine_dir/prefix-gui
  wine_run=("$E2E_ROOT/scripts/wine-run.sh" --dir "$wine_dir" --gui)
  exe=.exe
  E2E_WINDOW_WAIT=60 E2E_MESSAGE_WAIT=30 E2E_QUIT_WAIT=20
  E2E_PRODUCT_WAIT=20 E2E_UPDATE_WAIT=90 E2E_BROWSER_WAIT=30
}

# Runs a Windows program under Wine in that prefix, drawing on $DISPLAY.
e2e_run_wine() { "${wine_run[@]}" "$@"; }

# Ends every process of the prefix.
e2e_wine_stop() { WINEPREFIX="$prefix" wineserver -k 2>/dev/null; }

# A fresh prefix state for the product: no records or links, nothing installed, nothing
# scheduled. Sets installed (installed_win as Windows programs see it) and work, an empty folder on
# drive C for the programs' copies.
e2e_wine_fresh() {
  e2e_run_wine cmd /c exit >/dev/null 2>&1
  e2e_run_wine "$build/bin/install_probe.exe" clear >/dev/null 2>&1
  e2e_default_install_folder
  rm -rf "$installed"
  work=$prefix/drive_c/e2e
  rm -rf "$work"
  mkdir -p "$work"
  local temp_folders=("$prefix"/drive_c/users/*/Temp)
  extraction_parent=${temp_folders[0]}/Install-Tarnwick
}

# --- What both hosts define --------------------------------------------------------------------

# The user's desktop folder, so that the installer makes its desktop link there: Wine's prefix has
# one of its own.
e2e_user_desktop() { return 0; }

# Where the product goes when no directory is chosen: installed (installed_win as Windows programs
# see it).
e2e_default_install_folder() {
  installed="$prefix/drive_c/Program Files (x86)/Brannock/Tarnwick"
  installed_win='C:\Program Files (x86)\Brannock\Tarnwick'
}

# A path as the platform's programs are given it (under Wine, drive C: or else Z:, the root).
e2e_native_path() {
  local path=$1 drive=Z:
  case $path in "$prefix/drive_c/"*) path=${path#"$prefix/drive_c"}; drive=C: ;; esac
  printf '%s%s' "$drive" "${path//\//\\}"
}

# A path in the install folder as the product records it (a Windows path under Wine); without an
# argument the install folder itself.
e2e_recorded_path() {
  printf '%s' "$installed_win${1:+\\${1//\//\\}}"
}

# Whether two paths are the same; under Wine regardless of case, as for Windows.
e2e_same_path() { [ "${1,,}" = "${2,,}" ]; }

# A folder the started programs may write in: work, on drive C.
e2e_writable_folder() { printf '%s' "$work"; }

# e2e_start <program> [arguments...]: a copy of the program (in the user's bin folder, or in work
# under Wine), started in the background as the test user or under Wine, its output added to
# $E2E_LOG. Copies keep the build's own programs free to be rebuilt. Sets started (the copy's
# path) and pid.
e2e_start() {
  local program=$1; shift
  started=$work/$(basename "$program" .exe)-$RANDOM.exe
  cp "$program" "$started"
  e2e_run_wine "$started" "$@" >>"$E2E_LOG" 2>&1 &
  pid=$!
}

# Starts the product from the install folder itself (not a copy), in the background.
e2e_start_installed_product() {
  e2e_run_wine "$installed/tarnwick.exe" >>"$E2E_LOG" 2>&1 &
}

# e2e_start_harness <state> <reference folder>: the window harness in that state, in the
# background (the caller takes its process id from $!), its output added to $E2E_LOG.
e2e_start_harness() {
  local state=$1
  e2e_run_wine "$build/bin/window_harness.exe" "$state" >>"$E2E_LOG" 2>&1 &
}

# e2e_harness_places: what "window_harness places" prints.
e2e_harness_places() {
  e2e_run_wine "$build/bin/window_harness.exe" places 2>>"${E2E_LOG:-/dev/null}" | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# After the harness's own process has been ended: its Windows process, found in this prefix only
# (other scripts run harnesses of their own meanwhile).
e2e_end_harness() { e2e_kill_matching 'window_harness\.exe'; }

# The processes of this script's own programs whose command line matches the pattern: only those
# of this prefix count, whatever other prefixes run.
e2e_pids() {
  local process
  for process in $(pgrep -f "$1"); do
    { tr '\0' '\n' <"/proc/$process/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix" || continue
    echo "$process"
  done
}

# A pattern for e2e_pids matching the program copy e2e_start started: the Windows process shows its
# own path, so the copy's name, unique to this run.
e2e_copy_pattern() { basename "$1"; }

# The product's program (the pattern for e2e_pids).
e2e_product_pattern() { echo 'Tarnwick.tarnwick\.exe'; }

# A pattern for e2e_pids matching the browser of the versions <version pattern> matches.
e2e_browser_pattern() {
  echo "Tarnwick.$1.tarnwickbrowser\.exe"
}

# Whether a program is in place: the file with ".exe" added (Wine needs no mode bits).
e2e_program_at() { [ -f "$1.exe" ]; }

# Whether the product runs: its program, started in this prefix.
e2e_product_running() { [ -n "$(e2e_pids "$(e2e_product_pattern)")" ]; }

# Ends the product this script's runs started (and all else running from the install folder), and
# waits until it has gone.
e2e_stop_product() {
  local pattern='Tarnwick.*\.exe'
  e2e_kill_matching "$pattern"
}

# Whether the program copy has been deleted (Linux, when it ended) or its deletion scheduled for the
# next restart (Windows).
e2e_deletion_scheduled() {
  local out
  out=$(e2e_reg_query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations) \
    || e2e_fail "the deletions scheduled for the next restart could not be read: $out"
  grep -qiF "$(basename "$1")" <<<"$out"
}

# The install folder made so that the deployment cannot place the product's program: on Linux a
# folder the user may not write in; under Wine (run as root, Wine writes wherever root may) an
# earlier program file there, held open by a program that shares nothing.
e2e_block_copies() {
  rm -rf "$installed"
  mkdir -p "$installed"
  echo "an earlier release" >"$installed/tarnwick.exe"
  e2e_run_wine "$build/bin/install_probe.exe" hold "$installed_win\\tarnwick.exe" >"$work/held" 2>/dev/null &
  E2E_HOLDER=$!
  e2e_wait 30 grep -q held "$work/held" || e2e_fail "the program file could not be held"
}

e2e_unblock_copies() {
  e2e_kill_matching 'install_probe.exe'
  wait "$E2E_HOLDER" 2>/dev/null
}

# A file of the user's in the install folder (user-notes.txt), which no run may touch.
e2e_put_user_file() {
  mkdir -p "$installed"
  printf 'the user'"'"'s own\n' > "$installed/user-notes.txt"
}

# Puts the earlier installation in place (as the user's on Linux).
e2e_put_earlier_installation() {
  rm -rf "$installed"
  mkdir -p "$(dirname "$installed")"
  cp -a "$earlier_tree" "$installed"
}

# Answers the installer's message box: cancel or retry (under Wine with its key, on Linux with the
# framework's alert buttons).
e2e_answer() {
  if [ "$1" = cancel ]; then e2e_answer_message Escape; else e2e_answer_message Return; fi
}

# e2e_folder_dialog_accept <path> <x> <y> <height>: in the folder dialog at that place of the screen,
# now active, the path typed into its name field and accepted.
e2e_folder_dialog_accept() {
  local X=$2 Y=$3 HEIGHT=$4
  # The name field, 63 pixels above the dialog's bottom edge; Return accepts the folder typed.
  xdotool mousemove $(( X + 450 )) $(( Y + HEIGHT - 63 )) click 1
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Return
}

# e2e_folder_dialog_type <path>: the path typed into the focused name field of the folder dialog
# and accepted from the keyboard (the system's dialog under Wine accepts it at the first Return).
e2e_folder_dialog_type() {
  xdotool type --delay 20 "$1"
  e2e_keys Return
}

# e2e_reg_query <reg query arguments...>: reg's answer, '' if it says there is no such key or
# value. Only that answer means none: any other failure is asked again and, if it lasts, fails
# with reg's last line.
e2e_reg_query() {
  local out attempt
  for attempt in 1 2 3; do
    out=$(e2e_run_wine reg query "$@" 2>&1 | tr -d '\r') && { printf '%s\n' "$out"; return 0; }
    grep -q 'Unable to find the specified registry' <<<"$out" && return 0
    [ "$attempt" -lt 3 ] || { tail -n 1 <<<"$out"; return 1; }
    sleep 1
  done
}

# e2e_records_read <key>...: every value of each key (in the 32-bit view the records live in) read
# at once, for e2e_record until e2e_records_forget: one start of Wine's reg a key instead of one a
# value.
declare -gA E2E_RECORDS=()
e2e_records_read() {
  local key out
  for key in "$@"; do
    out=$(e2e_reg_query "$key" /reg:32) || out="<unreadable: $out>"
    E2E_RECORDS[$key]=$out
  done
}
e2e_records_forget() { E2E_RECORDS=(); }

# e2e_record <HKLM|HKCU\key> <value name>: the value's string data, "<missing>" if there is none,
# "<unreadable: ...>" if the records could not be read (read with Wine's reg, or on Linux from the
# records' databases).
e2e_record() {
  local out data
  if [ -n "${E2E_RECORDS[$1]+read}" ]; then
    out=${E2E_RECORDS[$1]}
  else
    out=$(e2e_reg_query "$1" /v "$2" /reg:32) || out="<unreadable: $out>"
  fi
  case $out in "<unreadable: "*) echo "$out"; return ;; esac
  data=$(printf '%s\n' "$out" | sed -n "s/^    $2    REG_SZ    //p")
  [ -n "$data" ] || printf '%s\n' "$out" | grep -q "^    $2    REG_SZ" || { echo '<missing>'; return; }
  printf '%s' "$data"
}

# Whether a key of the records is also in their 64-bit view (a second entry beside the 32-bit one
# the records live in).
e2e_in_64bit_view() { e2e_run_wine reg query "$1" /reg:64 >/dev/null 2>&1; }

# Runs install_probe: on Linux the user's copy ($probe, which the script makes) as the user.
e2e_probe() {
  e2e_run_wine "$build/bin/install_probe.exe" "$@" 2>/dev/null | tr -d '\r'
}

# e2e_check_desktop <step> <product>: on Linux the links name the product's icon, which is installed
# at each size of the installer's icon group in the user's icon theme, and the desktop's autostart
# entry starts what the Run record starts. Windows has neither.
e2e_check_desktop() { return 0; }
