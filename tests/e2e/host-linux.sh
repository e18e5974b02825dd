# shellcheck shell=bash
# The Linux host of the end-to-end scripts (sourced by e2e_host in lib.sh when the platform is
# linux): the test user's scratch home, programs started as that user, the records read from their
# databases, the user's processes and locks. host-wine.sh defines the same shared functions (from
# e2e_user_desktop on) for Wine; the set-up functions before them are Linux's own.
#
# Globals set here: work, home, as_user, installed, extraction_parent, machine_db, user_db, E2E_LOG,
# exe, the platform's waits (E2E_WINDOW_WAIT, E2E_MESSAGE_WAIT, E2E_QUIT_WAIT, E2E_PRODUCT_WAIT,
# E2E_UPDATE_WAIT, E2E_BROWSER_WAIT) (e2e_linux_home); pid (e2e_linux_harness, e2e_start), started
# (e2e_start).
# Globals read here: build, probe (the user's install_probe, made by e2e_platform), E2E_LOG,
# earlier_tree (e2e_kill_loop_prepare).
# shellcheck disable=SC2034,SC2154 # the globals above pass between these files and the scripts

# --- Set-up ------------------------------------------------------------------------------------

# Linux: a scratch home for the test user in a new folder under /tmp (a build tree under /root is
# out of the user's reach). Started as root, programs run as "nobody", so an install goes to the
# user's data folder. Sets work, home and as_user, the command prefix that runs a program as that
# user there (started in the background it keeps the program's process id); e2e_as_user runs one.
# Also sets where the product goes (installed) and keeps its records (machine_db, user_db), the
# programs' log (E2E_LOG) and the platform's waits.
e2e_linux_home() {
  local run_as
  work=$(mktemp -d "/tmp/$1.XXXXXX")
  chmod 755 "$work"
  if [ "$(id -u)" -eq 0 ]; then
    run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  else
    run_as=()
  fi
  home=$work/home
  mkdir -p "$home/data" "$home/config" "$home/runtime" "$home/tmp" "$home/bin"
  chmod 700 "$home/runtime"
  [ "$(id -u)" -eq 0 ] && chown -R 65534:65534 "$home"
  as_user=("${run_as[@]}" env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
           XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp")
  e2e_default_install_folder
  extraction_parent=$home/tmp/Install-Tarnwick
  machine_db=$home/data/Brannock/HKEY_LOCAL_MACHINE.db
  user_db=$home/config/Brannock/HKEY_CURRENT_USER.db
  E2E_LOG=$work/installer.log
  exe=
  E2E_WINDOW_WAIT=45 E2E_MESSAGE_WAIT=20 E2E_QUIT_WAIT=10
  E2E_PRODUCT_WAIT=10 E2E_UPDATE_WAIT=60 E2E_BROWSER_WAIT=15
}

e2e_as_user() { "${as_user[@]}" "$@"; }

# A copy of a program in the user's bin folder, owned by the user; prints its path.
e2e_user_copy() {
  local copy
  copy=$home/bin/$(basename "$1")${2:-}
  cp "$1" "$copy"
  [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$copy"
  echo "$copy"
}

# Linux, at the end: stops what runs from the scratch home (the installer copies, the product: all
# this script's own), keeps the programs' log as build/<name> and removes the scratch folder.
e2e_linux_cleanup() {
  local own
  # shellcheck disable=SC2086 # one word per process id
  own=$(pgrep -f "^$home/") && kill $own 2>/dev/null
  cp "$E2E_LOG" "$build/$1" 2>/dev/null
  rm -rf "$work"
}

# e2e_linux_harness <state...>: the Linux window harness in the scratch home of e2e_window_script,
# in the background (pid), its output in window.log there.
e2e_linux_harness() {
  env HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
      TMPDIR="$work/tmp" "$build/bin/window_harness" "$@" >>"$work/window.log" 2>&1 &
  pid=$!
}

# Linux: whether a process holds the lock file of that name in the user's runtime folder.
e2e_lock_held() {
  local inode
  inode=$(stat -c %i "$home/runtime/$1.lock" 2>/dev/null) || return 1
  grep -q ":$inode " /proc/locks
}

# --- What both hosts define --------------------------------------------------------------------

# The user's desktop folder, so that the installer makes its desktop link there (Wine's prefix has
# one of its own).
e2e_user_desktop() {
  mkdir -p "$home/Desktop"
  [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$home/Desktop"
  return 0
}

# Where the product goes when no directory is chosen: installed (installed_win as Windows programs
# see it, under Wine only).
e2e_default_install_folder() {
  installed=$home/data/Brannock/Tarnwick
}

# A path as the platform's programs are given it (under Wine, drive C: or else Z:, the root).
e2e_native_path() { printf '%s' "$1"; }

# A path in the install folder as the product records it (a Windows path under Wine); without an
# argument the install folder itself.
e2e_recorded_path() {
  printf '%s' "$installed${1:+/$1}"
}

# Whether two paths are the same; under Wine regardless of case, as for Windows.
e2e_same_path() { [ "$1" = "$2" ]; }

# A folder the started programs may write in: the user's temporary folder in the scratch home.
e2e_writable_folder() { printf '%s' "$home/tmp"; }

# e2e_start <program> [arguments...]: a copy of the program (in the user's bin folder, or in work
# under Wine), started in the background as the test user or under Wine, its output added to
# $E2E_LOG. Copies keep the build's own programs free to be rebuilt. Sets started (the copy's
# path) and pid.
e2e_start() {
  local program=$1; shift
  started=$(e2e_user_copy "$program" "-$RANDOM")
  "${as_user[@]}" "$started" "$@" >>"$E2E_LOG" 2>&1 &
  pid=$!
}

# Starts the product from the install folder itself (not a copy), in the background, as the test
# user.
e2e_start_installed_product() {
  "${as_user[@]}" "$installed/tarnwick" >>"$E2E_LOG" 2>&1 &
}

# e2e_start_harness <state> <reference folder>: the window harness in that state, in the
# background (the caller takes its process id from $!), its output added to $E2E_LOG; on Linux
# with a home of its own in the reference folder.
e2e_start_harness() {
  local state=$1 reference=$2
  mkdir -p "$reference/home"
  env HOME="$reference/home" XDG_DATA_HOME="$reference/home" XDG_CONFIG_HOME="$reference/home" \
      "$build/bin/window_harness" "$state" >>"$E2E_LOG" 2>&1 &
}

# e2e_harness_places: what "window_harness places" prints (with a home of its own among the
# references).
e2e_harness_places() {
  local home=${E2E_ARTIFACTS:-$work}/references/home
  mkdir -p "$home"
  env HOME="$home" XDG_DATA_HOME="$home" XDG_CONFIG_HOME="$home" "$build/bin/window_harness" places 2>>"${E2E_LOG:-/dev/null}"
}

# After the harness's own process has been ended: on Linux it is the harness itself, nothing else
# is left.
e2e_end_harness() { :; }

# The processes of this script's own programs whose command line matches the pattern, which names
# the scratch home or the install folder in it.
e2e_pids() { pgrep -f "$1" || :; }

# A pattern for e2e_pids matching the program copy e2e_start started: its path.
e2e_copy_pattern() { echo "^$1"; }

# The product's program (the pattern for e2e_pids).
e2e_product_pattern() { echo "^$installed/tarnwick"; }

# A pattern for e2e_pids matching the browser of the versions <version pattern> matches.
e2e_browser_pattern() {
  echo "^$installed/$1/tarnwickbrowser"
}

# Whether a program is in place: the file, executable.
e2e_program_at() { [ -x "$1" ]; }

# Whether the product runs: it holds both its mutexes, read from /proc/locks (trying the locks
# with flock would make a product that starts meanwhile find its mutex taken, and would create a
# missing lock file as root).
e2e_product_running() {
  e2e_lock_held SornetApp-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_acc \
    && e2e_lock_held tarnwick_9a3c5e71-2b8d-4e60-b1f4-7c05d2e8a693
}

# Ends the product this script's runs started (and all else running from the install folder), and
# waits until it has gone.
e2e_stop_product() {
  local pattern="^$installed/"
  e2e_kill_matching "$pattern"
}

# Whether the program copy has been deleted (Linux, when it ended) or its deletion scheduled for the
# next restart (Windows).
e2e_deletion_scheduled() {
  [ ! -e "$1" ]
}

# The install folder made so that the deployment cannot place the product's program: on Linux a
# folder the user may not write in; under Wine (run as root, Wine writes wherever root may) an
# earlier program file there, held open by a program that shares nothing.
e2e_block_copies() {
  rm -rf "$installed"
  mkdir -p "$installed"
  chmod 555 "$installed"
}

e2e_unblock_copies() {
  chmod 755 "$installed"
}

# A file of the user's in the install folder (user-notes.txt), which no run may touch.
e2e_put_user_file() {
  mkdir -p "$installed"
  printf 'the user'"'"'s own\n' > "$installed/user-notes.txt"
  [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$home/data"
}

# Puts the earlier installation in place (as the user's on Linux).
e2e_put_earlier_installation() {
  rm -rf "$installed"
  mkdir -p "$(dirname "$installed")"
  cp -a "$earlier_tree" "$installed"
  [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$installed"
}

# Answers the installer's message box: cancel or retry (under Wine with its key, on Linux with the
# framework's alert buttons).
e2e_answer() {
  e2e_click_alert_button "$1"
}

# e2e_folder_dialog_accept <path> <x> <y> <height>: in the folder dialog at that place of the screen,
# now active, the path typed into its name field and accepted.
e2e_folder_dialog_accept() {
  local X=$2 Y=$3
  # The name field, then the path ending in a separator: the dialog goes into that folder.
  xdotool mousemove $(( X + 500 )) $(( Y + 438 )) click 1
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 20 "$1/"
  xdotool key Return
  xdotool mousemove $(( X + 547 )) $(( Y + 476 )) click 1 # "Open"
}

# e2e_folder_dialog_type <path>: the path typed into the focused name field of the folder dialog
# and accepted from the keyboard (the framework's own dialog on Linux goes into the folder at the
# first Return and accepts it at the second).
e2e_folder_dialog_type() {
  xdotool type --delay 20 "$1/"
  e2e_keys Return Return
}

# Reads of several records at once, for Wine's sake: on Linux each record is read from its
# database as it is asked for.
e2e_records_read() { return 0; }
e2e_records_forget() { return 0; }

# e2e_record <HKLM|HKCU\key> <value name>: the value's string data, "<missing>" if there is none,
# "<unreadable: ...>" if the records could not be read (read with Wine's reg, or on Linux from the
# records' databases).
e2e_record() {
  local db=$machine_db
  [ "${1%%\\*}" = HKCU ] && db=$user_db
  # No database yet means no records at all; one that cannot be read (a writer may hold it for a
  # moment) is asked again and, if that lasts, named as unreadable.
  [ -e "$db" ] || { echo '<missing>'; return; }
  local attempt
  for attempt in 1 2 3; do
    sqlite3 -readonly "$db" "SELECT coalesce((SELECT data FROM registry_values WHERE key = '${1#*\\}' COLLATE NOCASE AND name = '$2' COLLATE NOCASE), '<missing>')" 2>/dev/null \
      && return
    sleep 0.5
  done
  echo "<unreadable: $db>"
}

# Whether a key of the records is also in their 64-bit view: Linux's records have one view only.
e2e_in_64bit_view() { return 1; }

# Runs install_probe: on Linux the user's copy ($probe, which the script makes) as the user.
e2e_probe() {
  e2e_as_user "$probe" "$@"
}

# e2e_check_desktop <step> <product>: on Linux the links name the product's icon, which is installed
# at each size of the installer's icon group in the user's icon theme, and the desktop's autostart
# entry starts what the Run record starts. Windows has neither.
e2e_check_desktop() {
  local step=$1 product=$2 size
  [ "$(e2e_link_field startmenu icon)" = tarnwick ] || e2e_fail "$step: the start-menu link's icon: $(e2e_link_field startmenu icon)"
  for size in 16 24 32 48 256; do
    [ -s "$home/data/icons/hicolor/${size}x${size}/apps/tarnwick.png" ] || e2e_fail "$step: no ${size}x${size} icon in the user's theme"
  done
  e2e_same_path "$(e2e_link_field autostart target)" "$product" || e2e_fail "$step: the desktop's autostart entry: $(e2e_link_field autostart target)"
  [ "$(e2e_link_field autostart arguments)" = -auto ] || e2e_fail "$step: the desktop's autostart entry's arguments"
}
