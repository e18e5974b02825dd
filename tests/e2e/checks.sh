# shellcheck shell=bash
# The steps and expectations both platforms take, for the end-to-end scripts (sourced by lib.sh):
# the script's processes, the installer's runs through its window and unattended, the records, the
# links and the install folder. What differs by platform is asked of the host file's functions
# (e2e_start, e2e_pids, e2e_record, e2e_recorded_path, e2e_native_path, ...).
#
# Globals set here: first (e2e_second_installer), updater (e2e_update_running), stub and
# stub_pattern (e2e_start_stand_in), E2E_SMALL_MOUNT and small_volume (e2e_small_volume), pid
# (e2e_expect_rerun_completes, from E2E_RUNNING), and through e2e_start started and pid.
# Globals read here: build, work, installed, exe, pid, started, E2E_ARTIFACTS, E2E_SCREEN,
# E2E_RUNNING (optional: a run already started), the platform's waits (E2E_WINDOW_WAIT,
# E2E_MESSAGE_WAIT, E2E_QUIT_WAIT, E2E_PRODUCT_WAIT, E2E_UPDATE_WAIT, E2E_BROWSER_WAIT).
# shellcheck disable=SC2034,SC2154 # the globals above pass between these files and the scripts

# --- The script's processes ------------------------------------------------------------------

# Whether a process has ended.
e2e_gone() { ! kill -0 "$1" 2>/dev/null; }

# Ends the processes e2e_pids finds for the pattern at once and waits until they have gone.
e2e_kill_matching() {
  e2e_wait 20 e2e_none_left "$1" || e2e_fail "processes matching $1 do not end: $(e2e_pids "$1")"
}
# e2e_none_left <pattern>: true if no process matches; else kills those that do. Asked until none
# is left, so that one started meanwhile is killed too (under Wine the shell starts the product a
# moment after the launch button; killed once, a product that came later was left running).
e2e_none_left() {
  local pids
  pids=$(e2e_pids "$1")
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086 # one word per process id
  kill -KILL $pids 2>/dev/null
  return 1
}

# e2e_expect_exit_0 <pid> <who>: waits for the process and expects it to have succeeded.
e2e_expect_exit_0() {
  local code
  wait "$1"; code=$?
  [ "$code" -eq 0 ] || e2e_fail "$2 ended with code $code"
}

# Run as root: a volume with too little space for the install (1 MiB), mounted in the work folder
# for the script and writable by the test user; sets small_volume, a folder on it as the platform's
# programs name it. Without root there is none.
e2e_small_volume() {
  [ "$(id -u)" -eq 0 ] || return 1
  E2E_SMALL_MOUNT=$work/small-volume
  mkdir -p "$E2E_SMALL_MOUNT"
  mount -t tmpfs -o size=1m,mode=0777 tw-e2e-small "$E2E_SMALL_MOUNT" || return 1
  mkdir -m 777 "$E2E_SMALL_MOUNT/apps"
  small_volume=$(e2e_native_path "$E2E_SMALL_MOUNT/apps")
}

e2e_remove_small_volume() {
  [ -n "${E2E_SMALL_MOUNT:-}" ] && mountpoint -q "$E2E_SMALL_MOUNT" || return 0
  umount "$E2E_SMALL_MOUNT" 2>/dev/null || umount -l "$E2E_SMALL_MOUNT"
}

# --- The installer's runs --------------------------------------------------------------------

# e2e_open <who> <program> [arguments...]: e2e_start, then its window showing the welcome view,
# ready for clicks.
e2e_open() {
  local who=$1; shift
  e2e_start "$@"
  if ! e2e_wait "$E2E_WINDOW_WAIT" e2e_has_window; then
    e2e_screen
    cp "$E2E_SCREEN" "$E2E_ARTIFACTS/no-window.png"
    e2e_fail "the $who shows no window ($(e2e_gone "$pid" && echo "it ended" || echo "it runs"))"
  fi
  e2e_expect_view welcome "the $who"
}

# An interactive install with <program>: the welcome view, the install button, then <program file>
# (e2e_program_at) in place within 60 seconds, or "<what> was not installed".
e2e_install_interactively() {
  e2e_open installer "$1"
  e2e_click_until "${E2E_AT_PRIMARY[@]}" "the install button" e2e_view_left welcome
  e2e_wait 60 e2e_program_at "$2" || e2e_fail "$3 was not installed"
}

# The finished view, then the launch button; the installer ($pid) must quit, successfully.
e2e_launch() {
  e2e_expect_view finished "after the install" 60
  e2e_click_primary
  e2e_wait "$E2E_QUIT_WAIT" e2e_gone "$pid" || e2e_fail "the installer did not quit after starting the product"
  e2e_expect_exit_0 "$pid" "the installer that started the product"
}

# e2e_second_installer <program> <seconds>: opens an installer (first) and starts a second; that
# one must end on its own within the seconds, successfully, and leave the first running.
e2e_second_installer() {
  local second
  e2e_start "$1"
  first=$pid
  e2e_wait "$E2E_WINDOW_WAIT" e2e_has_window || e2e_fail "the first installer shows no window"
  e2e_start "$1"
  second=$pid
  e2e_wait "$2" e2e_gone "$second" || e2e_fail "the second installer keeps running"
  e2e_expect_exit_0 "$second" "the second installer"
  kill -0 "$first" 2>/dev/null || e2e_fail "the first installer ended too"
}

# e2e_update_running <program> <seconds>: an unattended update over the running product; the
# update must finish on its own, the old product end within the seconds and the updated one run.
# Sets updater, the copy of the program that ran.
e2e_update_running() {
  local old_product
  old_product=$(e2e_pids "$(e2e_product_pattern)" | head -n 1)
  [ -n "$old_product" ] || e2e_fail "no product runs before the update"
  e2e_start "$1" update
  updater=$started
  e2e_wait "$E2E_UPDATE_WAIT" e2e_gone "$pid" || e2e_fail "the update did not finish on its own"
  e2e_expect_exit_0 "$pid" "the update"
  e2e_wait "$2" e2e_gone "$old_product" || e2e_fail "the running product ($old_product) was not asked to exit: $(e2e_pids tarnwick)"
  e2e_wait "$E2E_PRODUCT_WAIT" e2e_product_running || e2e_fail "the updated product was not started"
}

# e2e_start_stand_in: the stand-in for a product that runs and cannot be asked to exit (it holds
# the product's mutexes, with no tray window), started and holding them; sets stub.
e2e_start_stand_in() {
  local ready
  ready=$(e2e_writable_folder)/stand-in-ready
  rm -f "$ready"
  e2e_start "$build/bin/product_stub$exe" 120000 "$(e2e_native_path "$ready")"
  stub=$pid
  stub_pattern=$(e2e_copy_pattern "$started")
  e2e_wait 30 test -e "$ready" || e2e_fail "the stand-in product does not hold the mutexes ($(e2e_gone "$stub" && echo "it ended" || echo "it runs"))"
}

# Ends the stand-in.
e2e_stop_stand_in() {
  e2e_kill_matching "$stub_pattern"
  wait "$stub" 2>/dev/null
}

# While the product runs, the install button of the installer ($pid) brings a message; Cancel must
# close it and keep the installer open in its welcome view with nothing installed; the install
# button brings it again.
e2e_expect_refusal() {
  e2e_click_primary
  e2e_wait "$E2E_MESSAGE_WAIT" e2e_message_shown || e2e_fail "no message for a product that still runs"
  e2e_answer cancel || e2e_fail "Cancel did not close the message"
  kill -0 "$pid" || e2e_fail "Cancel ended the installer"
  e2e_expect_view welcome "after Cancel"
  [ ! -e "$installed/tarnwick$exe" ] || e2e_fail "the install started after Cancel"
  e2e_click_primary
  e2e_wait "$E2E_MESSAGE_WAIT" e2e_message_shown || e2e_fail "no message the second time"
}

# Retry, once the product has ended: the message closes, the install runs and the launch button
# ends the installer.
e2e_retry_install() {
  e2e_answer retry || e2e_fail "Retry did not close the message"
  e2e_wait 60 e2e_program_at "$installed/tarnwick" || e2e_fail "Retry did not start the install"
  e2e_launch
}

# e2e_expect_failed_install <variant>: the installer_<variant> build, whose payload is broken,
# shows the error view of a damaged package after the install button, having installed nothing; its
# exit button ends it.
e2e_expect_failed_install() {
  e2e_open "$1 installer" "$build/bin/installer_$1$exe"
  e2e_click_primary
  # Still there, in its error view: an installer that crashed on the click fails here.
  # shellcheck disable=SC2016 # expanded by eval at each poll
  e2e_wait 60 eval 'e2e_gone "$pid" || [ "$(e2e_view_difference error-damaged)" -le 16 ]'
  kill -0 "$pid" 2>/dev/null || e2e_fail "the $1 installer ended instead of showing its error"
  e2e_expect_view error-damaged "the $1 installer" 1
  cp "$E2E_ARTIFACTS/error-damaged.png" "$E2E_ARTIFACTS/error-$1.png"
  [ ! -e "$installed/tarnwick$exe" ] || e2e_fail "the $1 installer installed something"
  e2e_click_primary # "退出"
  e2e_wait "$E2E_QUIT_WAIT" e2e_gone "$pid" || e2e_fail "the exit button did not end the $1 installer"
  e2e_expect_exit_0 "$pid" "the $1 installer"
}

# --- The records and links -------------------------------------------------------------------

# e2e_expect_record <key> <value name> <expected data> <step>
e2e_expect_record() {
  local actual
  actual=$(e2e_record "$1" "$2")
  [ "$actual" = "$3" ] || e2e_fail "$4: $1 \"$2\" is \"$actual\", expected \"$3\""
}

# e2e_link_field <which> <field> [<the probe's answer>]: a field of the desktop, start-menu or pin
# link; "missing" if none. The probe's answer for that link (e2e_probe link <which>), if given,
# is read instead of asking again.
e2e_link_field() {
  local out=${3-}
  [ $# -ge 3 ] || out=$(e2e_probe link "$1" 2>&1)
  [ "$out" = missing ] && { echo missing; return; }
  printf '%s\n' "$out" | sed -n "s/^$2=//p"
}

# e2e_check_state <version> <last version or <missing>> <step>: the records, the start-menu link,
# the desktop's icon and autostart entry, the version folder and the running browser after an
# install of <version>.
e2e_check_state() {
  local version=$1 last=$2 step=$3 root_key product folder startmenu
  local uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'
  e2e_records_read 'HKCU\Software\Brannock\Tarnwick\version' 'HKLM\Software\Brannock\Tarnwick\version' "$uninstall" \
    'HKLM\Software\Brannock\Tarnwick' 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
  for root_key in HKCU HKLM; do
    e2e_expect_record "$root_key\\Software\\Brannock\\Tarnwick\\version" current "$version" "$step"
    e2e_expect_record "$root_key\\Software\\Brannock\\Tarnwick\\version" last "$last" "$step"
    e2e_expect_record "$root_key\\Software\\Brannock\\Tarnwick\\version" LastCheckTime 0 "$step"
  done
  product=$(e2e_recorded_path "tarnwick$exe")
  folder=$(e2e_recorded_path)
  e2e_expect_record "$uninstall" DisplayName "Varnholt $version" "$step"
  e2e_expect_record "$uninstall" UninstallString "\"$(e2e_recorded_path "uninstall$exe")\"" "$step"
  e2e_expect_record "$uninstall" DisplayIcon "$product" "$step"
  e2e_expect_record "$uninstall" DisplayVersion "$version" "$step"
  e2e_expect_record "$uninstall" Publisher Brannock "$step"
  # One entry in the list of installed programs: none in the 64-bit view beside the 32-bit one.
  if e2e_in_64bit_view "$uninstall"; then
    e2e_fail "$step: a second uninstall entry in the 64-bit view"
  fi
  e2e_expect_record 'HKLM\Software\Brannock\Tarnwick' InstallPath "$folder" "$step"
  e2e_expect_record 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' Tarnwick "\"$product\" -auto" "$step"
  e2e_records_forget

  startmenu=$(e2e_probe link startmenu 2>&1)
  e2e_same_path "$(e2e_link_field startmenu target "$startmenu")" "$product" \
    || e2e_fail "$step: start-menu link: $(e2e_link_field startmenu target "$startmenu")"
  e2e_same_path "$(e2e_link_field startmenu workdir "$startmenu")" "$folder" || e2e_fail "$step: start-menu link's working directory"
  [ "$(e2e_link_field startmenu description "$startmenu")" = Varnholt ] || e2e_fail "$step: start-menu link's description"
  e2e_check_desktop "$step" "$product"
  e2e_program_at "$installed/$version/tarnwickbrowser" || e2e_fail "$step: the version folder $version is missing"
  # shellcheck disable=SC2016 # expanded by eval at each poll
  e2e_wait "$E2E_BROWSER_WAIT" eval '[ -n "$(e2e_pids "$(e2e_browser_pattern "${version//./\\.}")")" ]' \
    || e2e_fail "$step: the product does not run version $version: $(e2e_pids tarnwick)"
  [ "$(e2e_pids "$(e2e_browser_pattern '[0-9.]*')" | wc -l)" -eq 1 ] || e2e_fail "$step: an older version still runs: $(e2e_pids tarnwickbrowser)"
}

# e2e_update_to <installer> <version> <last version>: an unattended update over the running
# product, which must finish on its own and leave the state of that version (e2e_check_state).
e2e_update_to() {
  e2e_start "$1" update
  e2e_wait "$E2E_UPDATE_WAIT" e2e_gone "$pid" || e2e_fail "the $2 update did not finish on its own"
  e2e_expect_exit_0 "$pid" "the $2 update"
  e2e_check_state "$2" "$3" "after $2"
}

# --- The install folder ----------------------------------------------------------------------

# Whether a deployment's journal is in the install folder: from before its first change until it
# has ended or been undone.
e2e_journal_present() { compgen -G "$installed/.tarnwick-install_*.journal" >/dev/null; }

# e2e_await_deployment <polls>: polls closely (every 5 ms, at most so many times) until the
# deployment of the installer ($pid) has begun; the deployment of the whole payload is quick.
e2e_await_deployment() {
  for _ in $(seq "$1"); do
    e2e_journal_present && break
    e2e_gone "$pid" && break
    sleep 0.005
  done
  e2e_journal_present || e2e_fail "the deployment did not begin"
}

# After the kill: the deployment had not ended (its journal is still there), and none of the
# payload's files has its name yet: they are all still being copied beside their destinations.
e2e_expect_killed_midway() {
  e2e_journal_present || e2e_fail "the deployment had ended before the kill: the payload is too small for this test"
  local placed
  placed=$(cd "$1" && find . -type f | while read -r file; do [ -e "$installed/$file" ] && echo "$file"; done | wc -l)
  echo "killed with $(find "$installed" -name '*.new' | wc -l) of $(find "$1" -type f | wc -l) files copied"
  [ "$placed" -eq 0 ] || e2e_fail "$placed files of the payload took their names before every copy was whole"
}

# How many entries a folder holds; 0 if there is no such folder.
# shellcheck disable=SC2012 # a count of the entries, whatever their names
e2e_count_entries() { ls -A "$1" 2>/dev/null | wc -l; }

# e2e_expect_rerun_completes <installer> <seconds> <payload folder> <version>: the update run
# again must end on its own within the seconds, successfully, with every file of the payload in
# place and the records of a complete install of the version.
e2e_expect_rerun_completes() {
  local root_key
  # A run already started (its pid in E2E_RUNNING) is awaited instead of a new one.
  if [ -n "${E2E_RUNNING:-}" ]; then pid=$E2E_RUNNING; else e2e_start "$1" update; fi
  e2e_wait "$2" e2e_gone "$pid" || e2e_fail "the second run did not end on its own"
  e2e_expect_exit_0 "$pid" "the second run"
  e2e_expect_payload_in_place "$3" "$installed"
  [ "$(e2e_record 'HKLM\Software\Brannock\Tarnwick' InstallPath)" = "$(e2e_recorded_path)" ] || e2e_fail "the install path is not recorded"
  for root_key in HKCU HKLM; do
    [ "$(e2e_record "$root_key\\Software\\Brannock\\Tarnwick\\version" current)" = "$4" ] || e2e_fail "the version is not recorded under $root_key"
  done
  [ "$(e2e_record 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick' DisplayVersion)" = "$4" ] || e2e_fail "no uninstall entry"
}

# Every file of the payload folder is in the install folder with its content, and the user's file
# (user-notes.txt) there is untouched; files the payload does not hold are listed.
e2e_expect_payload_in_place() {
  local payload=$1 installed=$2 missing extra
  missing=$(cd "$payload" && find . -type f | while read -r file; do cmp -s "$file" "$installed/$file" || echo "$file"; done)
  [ -z "$missing" ] || e2e_fail "files missing or different after the second run: $(echo "$missing" | head -n 5)"
  [ "$(cat "$installed/user-notes.txt")" = "the user's own" ] || e2e_fail "the user's file in the install folder was changed"
  extra=$(cd "$installed" && find . -type f ! -name user-notes.txt | while read -r file; do [ -e "$payload/$file" ] || echo "$file"; done)
  [ -z "$extra" ] || echo "files in the install folder that the payload does not hold: $extra"
}
