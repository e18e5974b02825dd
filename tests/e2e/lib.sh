# Shared by the end-to-end scripts: a private X display with a window manager, finding and
# clicking the installer's window, reading its views from the screen and polling; starting programs
# as the test user (Linux) or under Wine, the steps both platforms take, and reading the records and
# links. A script sets build (its build tree) and calls e2e_platform, which sets up the platform's
# side (e2e_linux_home or e2e_wine): exe ("" or ".exe"), the log and the platform's waits.

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

e2e_fail() { echo "FAIL: $*" >&2; exit 1; }
e2e_step() { echo "== $* ($SECONDS s)"; }
# e2e_skip <case> <reason>: a part of the walk that cannot run here, recorded as a test program
# records a skipped case, so that the test run lists it with the others.
e2e_skip() {
  printf '%s: Skipped\n%s\n[  SKIPPED ] %s (0 ms)\n' "$(basename "$0")" "$2" "$(basename "$0" .sh).$1"
}

# Starts Xvfb and openbox on a free display; both end with the script. The display counts as
# started when this Xvfb says it accepts clients on it: one another script took at the same moment
# makes this Xvfb end instead, and the next number is tried (asking the display itself could reach
# the other script's server). openbox counts as started when it has announced itself; a window
# manager that does not within 15 seconds is tried again with a new display (once seen on a fresh
# machine), its output kept in the artefacts (openbox.log). The screen is 1280 x 800, or
# E2E_SCREEN_SIZE.
e2e_start_display() {
  local attempt log=${E2E_ARTIFACTS:-}/openbox.log
  [ -n "${E2E_ARTIFACTS:-}" ] || log=/dev/null
  trap 'e2e_cleanup' EXIT
  for attempt in 1 2 3; do
    e2e_start_xvfb
    openbox >"$log" 2>&1 &
    E2E_OPENBOX=$!
    for _ in $(seq 150); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$E2E_OPENBOX" 2>/dev/null || break
      sleep 0.1
    done
    echo "the window manager did not start on $DISPLAY (attempt $attempt): $(tail -n 3 "$log" 2>/dev/null | tr '\n' ' ')"
    kill "$E2E_OPENBOX" "$E2E_XVFB" 2>/dev/null
    wait "$E2E_OPENBOX" "$E2E_XVFB" 2>/dev/null
  done
  e2e_fail "the window manager did not start"
}

e2e_start_xvfb() {
  local number ready
  ready=$(mktemp "${TMPDIR:-/tmp}/tw-display.XXXXXX")
  # From :90 up: a program given no display at all looks for one at :0.
  for number in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] && continue
    : >"$ready"
    Xvfb ":$number" -displayfd 3 -screen 0 "${E2E_SCREEN_SIZE:-1280x800}x24" -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
    E2E_XVFB=$!
    for _ in $(seq 100); do
      if [ -s "$ready" ]; then
        rm -f "$ready"
        export DISPLAY=":$number"
        return 0
      fi
      kill -0 "$E2E_XVFB" 2>/dev/null || break
      sleep 0.1
    done
    kill "$E2E_XVFB" 2>/dev/null
  done
  rm -f "$ready"
  e2e_fail "no X display could be started"
}

# e2e_platform <linux|win> <name> [<wine folder>]: the scratch home (Linux) or the build tree's
# drawing Wine prefix (in <wine folder> of the build tree, "wine" if none) for the script called
# name; its programs' log is kept as build/e2e-<name>-<platform>.log.
# Sets tree (linux or windows) and, on Linux, probe (install_probe, copied for the user).
e2e_platform() {
  platform=$1
  if [ "$platform" = win ]; then
    tree=windows
    e2e_wine "$build/${3:-wine}"
    E2E_LOG=$build/e2e-$2-windows.log
    : >"$E2E_LOG"
    E2E_CLEANUP_EXTRA='e2e_wine_stop; e2e_remove_small_volume'
  elif [ "$platform" = linux ]; then
    tree=linux
    e2e_linux_home "tw-$2"
    # The probe runs from the home: the build tree may lie where the test user cannot reach it.
    probe=$(e2e_user_copy "$build/bin/install_probe")
    E2E_CLEANUP_EXTRA="e2e_remove_small_volume; e2e_linux_cleanup e2e-$2-linux.log"
  else
    e2e_fail "unknown platform $platform"
  fi
}

e2e_cleanup() {
  [ -n "${E2E_CLEANUP_EXTRA:-}" ] && eval "$E2E_CLEANUP_EXTRA"
  kill "${E2E_OPENBOX:-}" "${E2E_XVFB:-}" 2>/dev/null || true
}

# Polls a command until it succeeds or the seconds pass.
e2e_wait() {
  local seconds=$1; shift
  local end=$(( $(date +%s) + seconds ))
  while [ "$(date +%s)" -lt "$end" ]; do
    "$@" && return 0
    sleep 0.2
  done
  return 1
}

# e2e_geometry <window>: its X, Y, WIDTH and HEIGHT, set in the caller's own variables (declare them
# local there); fails if the window has none, as one that just went.
e2e_geometry() {
  [ -n "$1" ] || return 1
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) || return 1
  eval "$(printf '%s\n' "$geometry" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
}

e2e_window() { xdotool search --onlyvisible --name '^Varnholt[0-9]' 2>/dev/null | head -n 1; }
e2e_has_window() { [ -n "$(e2e_window)" ]; }

# Clicks a point given in content coordinates (below the 52-pixel title bar).
e2e_click_content() {
  local window X Y WIDTH HEIGHT SCREEN
  e2e_wait "$E2E_WINDOW_WAIT" e2e_has_window
  window=$(e2e_window)
  [ -n "$window" ] || { e2e_screen; cp "$E2E_SCREEN" "$E2E_ARTIFACTS/no-window.png"; e2e_fail "no installer window to click"; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $(( X + $1 )) $(( Y + 52 + $2 )) click 1
  # Off the button again: a window that opens next in the same place must not find the mouse on
  # one of its buttons.
  xdotool mousemove $(( X + 12 )) $(( Y + 64 ))
}

# The primary button (install, launch, exit) shares one rectangle: (192, 190, 168, 44).
e2e_click_primary() { e2e_click_content 276 212; }

# e2e_click_until <x> <y> <what> <command...>: clicks the content point until the command succeeds
# within 5 seconds of a click (three clicks at most): a click that reached a window still busy
# with its start is lost, and the command shows whether it arrived.
e2e_click_until() {
  local x=$1 y=$2 what=$3
  shift 3
  for _ in 1 2 3; do
    e2e_click_content "$x" "$y"
    e2e_wait 5 "$@" && return 0
  done
  e2e_screen
  cp "$E2E_SCREEN" "$E2E_ARTIFACTS/unanswered-click.png"
  e2e_fail "$what: no answer to three clicks"
}

# Whether the window shows another view than the one named (the click on its button arrived).
e2e_view_left() { [ "$(e2e_view_difference "$1")" -gt 16 ]; }
# Whether the installer's window is that many pixels high (the options panel open: 468).
e2e_window_high() {
  local X Y WIDTH HEIGHT
  e2e_geometry "$(e2e_window)" && [ "$HEIGHT" -eq "$1" ]
}

# Screenshots go to build/artifacts/screenshots/<folder>, emptied first: a folder of the script's
# own, since others run meanwhile.
e2e_artifacts() {
  E2E_ARTIFACTS=$build/artifacts/screenshots/$1
  rm -rf "$E2E_ARTIFACTS"
  mkdir -p "$E2E_ARTIFACTS/references"
}

e2e_pixels() { /usr/bin/python3 "$E2E_ROOT/tests/e2e/pixels.py" "$@"; }

# e2e_window_script <linux|win> <name>: the set-up of a script that shows the window on its own:
# tree (linux or windows), the artefacts in <tree>/<name>, and work, a scratch folder; on Linux with
# the home and XDG folders e2e_linux_harness runs the window harness in.
e2e_window_script() {
  tree=linux
  [ "$1" = win ] && tree=windows
  e2e_artifacts "$tree/$2"
  work=$(mktemp -d "/tmp/tw-$2.XXXXXX")
  if [ "$1" != win ]; then
    mkdir -p "$work/home" "$work/data" "$work/config" "$work/runtime" "$work/tmp"
    chmod 700 "$work/runtime"
  fi
}

# e2e_linux_harness <state...>: the Linux window harness in the scratch home of e2e_window_script,
# in the background (pid), its output in window.log there.
e2e_linux_harness() {
  env HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
      TMPDIR="$work/tmp" "$build/bin/window_harness" "$@" >>"$work/window.log" 2>&1 &
  pid=$!
}

# The installer's views as its own window draws them, shown one at a time by window_harness on this
# display before any installer runs: for each state named, the content below the title bar (a
# 1-pixel frame, a 52-pixel title bar) in references/<state>.png of the artefacts, taken once two
# screenshots in a row agree, the mouse on a bare spot.
e2e_references() {
  local state attempt
  for state in "$@"; do
    for attempt in 1 2 3; do
      e2e_reference_of "$state" && break
      # Under Wine on a loaded machine a window once never settled at its own size: a new one did.
      echo "the window harness's $state view was not still at the window's own size (sizes seen: $E2E_SIZES_SEEN), attempt $attempt" >>"$E2E_LOG"
      [ "$attempt" -lt 3 ] || e2e_fail "no reference of the $state view: the window harness's window was not still at 550x410 or 550x468 (sizes seen: $E2E_SIZES_SEEN)"
    done
  done
}

# e2e_expect_stored_look <state>...: the window harness's drawing of each view (taken with
# e2e_references) matches the one kept in tests/e2e/expected/<tree>/<state>.png, drawn once and
# looked at by a person. The walks compare the window with the harness, which draws with the same
# code: a fault both share (text in the background's colour, a missing logo, a font that falls back
# to boxes) shows only here. E2E_UPDATE_EXPECTED=1 keeps the new drawings instead.
e2e_expect_stored_look() {
  local state kept differ
  for state in "$@"; do
    kept=$E2E_ROOT/tests/e2e/expected/$tree/$state.png
    if [ "${E2E_UPDATE_EXPECTED:-}" = 1 ]; then
      mkdir -p "$(dirname "$kept")"
      cp "$E2E_ARTIFACTS/references/$state.png" "$kept"
      continue
    fi
    [ -f "$kept" ] || e2e_fail "no kept drawing of the $state view: $kept"
    differ=$(e2e_pixels diff "$E2E_ARTIFACTS/references/$state.png" 0 0 "$kept")
    [ "$differ" -le 16 ] || e2e_fail "the $state view is not drawn as kept in $kept ($differ pixels differ; drawn: $E2E_ARTIFACTS/references/$state.png)"
  done
}

# e2e_reference_of <state>: one window harness run for references/<state>.png; false if none was
# taken. The window sizes it saw are left in E2E_SIZES_SEEN.
e2e_reference_of() {
  local state=$1 harness reference=$E2E_ARTIFACTS/references X Y WIDTH HEIGHT sizes=""
  if e2e_on_wine; then
    e2e_run_wine "$build/bin/window_harness.exe" "$state" >>"$E2E_LOG" 2>&1 &
  else
    mkdir -p "$reference/home"
    env HOME="$reference/home" XDG_DATA_HOME="$reference/home" XDG_CONFIG_HOME="$reference/home" \
        "$build/bin/window_harness" "$state" >>"$E2E_LOG" 2>&1 &
  fi
  harness=$!
  e2e_wait "$E2E_WINDOW_WAIT" e2e_has_window || e2e_fail "the window harness shows no window for $state"
  rm -f "$reference/$state.png"
  local still=false
  for _ in $(seq 60); do
    sleep 0.3
    e2e_geometry "$(e2e_window)" || continue
    case " $sizes " in *" ${WIDTH}x$HEIGHT "*) ;; *) sizes="$sizes ${WIDTH}x$HEIGHT" ;; esac
    # Only the window's own sizes: under Wine on a loaded machine the window was once shown for
    # a second at the size it had while its content was fitted in, before its final size.
    case ${WIDTH}x$HEIGHT in 550x410|550x468) ;; *) continue ;; esac
    e2e_mouse_rest
    e2e_screen
    # The same size as the last shot too: a window growing into its state is not still.
    if [ -f "$reference/$state.png" ] \
       && [ "$(identify -format '%wx%h' "$reference/$state.png")" = "$(( WIDTH - 2 ))x$(( HEIGHT - 54 ))" ] \
       && [ "$(e2e_pixels diff "$E2E_SCREEN" $(( X + 1 )) $(( Y + 53 )) "$reference/$state.png")" -eq 0 ]; then
      still=true
      break
    fi
    convert "$E2E_SCREEN" -crop "$(( WIDTH - 2 ))x$(( HEIGHT - 54 ))+$(( X + 1 ))+$(( Y + 53 ))" +repage "$reference/$state.png"
  done
  # On Linux the harness is this very process; under Wine its Windows process, found in this
  # prefix only: other scripts run harnesses of their own meanwhile.
  kill "$harness" 2>/dev/null
  e2e_on_wine && e2e_kill_matching 'window_harness\.exe'
  wait "$harness" 2>/dev/null
  e2e_wait 20 eval '! e2e_has_window' || e2e_fail "the window harness's window stays"
  E2E_SIZES_SEEN=${sizes# }
  $still || { rm -f "$reference/$state.png"; return 1; }
}

# The whole screen now, in $E2E_SCREEN.
e2e_screen() {
  E2E_SCREEN=$E2E_ARTIFACTS/.screen.png
  import -window root "$E2E_SCREEN"
}

# Moves the mouse onto a bare spot of the window's content, off every widget: a widget it was over
# shows its plain colours again (under Wine a move off the window is not noticed).
e2e_mouse_rest() {
  local X Y WIDTH HEIGHT
  e2e_geometry "$(e2e_window)" || return 0
  # Two moves: a pointer already resting there would give the window no move to notice.
  xdotool mousemove $(( X + 10 )) $(( Y + 62 )) && xdotool mousemove $(( X + 12 )) $(( Y + 64 ))
}

# How many pixels of the installer's window now differ from the reference of a view; the directory
# field is left out (it shows the directory of each run). A window of another size differs whole.
e2e_view_difference() {
  local reference=$E2E_ARTIFACTS/references/$1.png X Y WIDTH HEIGHT
  e2e_geometry "$(e2e_window)" || { echo 999999; return; }
  [ "$(( WIDTH - 2 ))x$(( HEIGHT - 54 ))" = "$(identify -format '%wx%h' "$reference")" ] || { echo 999999; return; }
  e2e_screen
  e2e_pixels diff "$E2E_SCREEN" $(( X + 1 )) $(( Y + 53 )) "$reference" 16 358 518 28
}

# e2e_expect_view <view> <what> [<seconds>]: polls until the installer's window shows that view
# (as its reference, within a few pixels of text drawn differently), with the mouse away from it;
# kept as the screenshot <view>.png. Fails with the screen kept as <view>-actual.png.
e2e_expect_view() {
  local view=$1 what=$2 end differing
  end=$(( $(date +%s) + ${3:-$E2E_WINDOW_WAIT} ))
  while :; do
    e2e_mouse_rest
    differing=$(e2e_view_difference "$view")
    if [ "$differing" -le 16 ]; then
      cp "$E2E_SCREEN" "$E2E_ARTIFACTS/$view.png"
      return 0
    fi
    [ "$(date +%s)" -lt "$end" ] || break
    sleep 0.2
  done
  [ -f "${E2E_SCREEN:-}" ] && cp "$E2E_SCREEN" "$E2E_ARTIFACTS/$view-actual.png"
  e2e_fail "$what: the window does not show the $view view ($differing pixels differ; windows: $(for w in $(xdotool search --name '^Varnholt' 2>/dev/null); do printf '%s ' "$w" "$(xdotool getwindowname "$w")" "$(xdotool getwindowgeometry "$w" | tail -n 1)"; done))"
}

# The installer's message box (caption "Varnholt").
e2e_message_box() { xdotool search --name '^Varnholt$' 2>/dev/null | head -n 1; }
e2e_message_shown() { [ -n "$(e2e_message_box)" ]; }

# Answers the message box with a key (Escape: Cancel, Return: Retry) until it has gone.
e2e_answer_message() {
  for _ in $(seq 20); do
    [ -n "$(e2e_message_box)" ] || return 0
    xdotool windowactivate --sync "$(e2e_message_box)" 2>/dev/null
    sleep 0.3
    xdotool key "$1"
    sleep 0.5
  done
  [ -z "$(e2e_message_box)" ]
}

# Whether the message box stands centred over the installer's window (to 1 pixel); the places seen
# are left in E2E_ALERT_PLACE.
e2e_alert_centred() {
  local X Y WIDTH HEIGHT box_x box_y box_w box_h
  e2e_geometry "$(e2e_message_box)" || return 1
  box_x=$X box_y=$Y box_w=$WIDTH box_h=$HEIGHT
  e2e_geometry "$(e2e_window)" || return 1
  E2E_ALERT_PLACE="${box_w}x$box_h+$box_x+$box_y, the window at ${WIDTH}x$HEIGHT+$X+$Y"
  [ $(( (2 * box_x + box_w) - (2 * X + WIDTH) )) -le 2 ] && [ $(( (2 * X + WIDTH) - (2 * box_x + box_w) )) -le 2 ] \
    && [ $(( (2 * box_y + box_h) - (2 * Y + HEIGHT) )) -le 2 ] && [ $(( (2 * Y + HEIGHT) - (2 * box_y + box_h) )) -le 2 ]
}

# Answers the framework's alert window (Linux) by clicking a button: its two buttons, Retry and
# Cancel, sit side by side centred 24 pixels above its bottom edge, 76 pixels apart. First the box
# is read: it stands centred over the installer's window, in the window's background colour with a
# grey edge and a blue Retry button (message-box.png in the artefacts).
e2e_click_alert_button() {
  local offset=-38 X Y WIDTH HEIGHT box_x box_y box_w box_h
  [ "$1" = cancel ] && offset=38
  # A box is first mapped where the window manager puts it, then moved over the window: its place
  # is polled for.
  e2e_wait 10 e2e_alert_centred || e2e_fail "the message box at $E2E_ALERT_PLACE is not centred over the window"
  e2e_wait_drawn "$(e2e_message_box)" && e2e_geometry "$(e2e_message_box)" || return 1
  box_x=$X box_y=$Y box_w=$WIDTH box_h=$HEIGHT
  e2e_screen
  convert "$E2E_SCREEN" -crop "${box_w}x$box_h+$box_x+$box_y" +repage "$E2E_ARTIFACTS/message-box.png"
  local look
  look="$(e2e_pixels colour "$E2E_SCREEN" $(( box_x + 4 )) $(( box_y + 4 ))) $(e2e_pixels colour "$E2E_SCREEN" "$box_x" "$box_y")"
  look="$look $(e2e_pixels colour "$E2E_SCREEN" $(( box_x + box_w / 2 - 38 - 24 )) $(( box_y + box_h - 24 )))"
  [ "${look,,}" = "24262d 3f444d 008ee8" ] || e2e_fail "the message box is not drawn in the window's look (background, edge, Retry: $look)"
  for _ in $(seq 20); do
    [ -n "$(e2e_message_box)" ] || return 0
    eval "$(xdotool getwindowgeometry --shell "$(e2e_message_box)")"
    xdotool mousemove $(( X + WIDTH / 2 + offset )) $(( Y + HEIGHT - 24 )) click 1
    sleep 0.7
  done
  [ -z "$(e2e_message_box)" ]
}

# Linux: the user's desktop folder, so that the installer makes its desktop link there (Wine's
# prefix has one of its own).
e2e_user_desktop() {
  e2e_on_wine && return 0
  mkdir -p "$home/Desktop"
  [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$home/Desktop"
  return 0
}

# Linux: a scratch home for the test user in a new folder under /tmp (a build tree under /root is
# out of the user's reach). Started as root, programs run as "nobody", so an install goes to the
# user's data folder. Sets work, home and as_user, the command prefix that runs a program as that
# user there (started in the background it keeps the program's process id); e2e_as_user runs one.
# Also sets where the product goes (installed) and keeps its records (machine_db, user_db), the
# programs' log (E2E_LOG) and the platform's waits.
e2e_linux_home() {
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
  E2E_WINDOW_WAIT=45 E2E_DRAW_SETTLE=0 E2E_MESSAGE_WAIT=20 E2E_FINISH_SETTLE=1.5 E2E_QUIT_WAIT=10
  E2E_PRODUCT_WAIT=10 E2E_UPDATE_WAIT=60 E2E_BROWSER_WAIT=15
}

e2e_as_user() { "${as_user[@]}" "$@"; }

# A copy of a program in the user's bin folder, owned by the user; prints its path.
e2e_user_copy() {
  local copy=$home/bin/$(basename "$1")${2:-}
  cp "$1" "$copy"
  [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$copy"
  echo "$copy"
}

# Linux, at the end: stops what runs from the scratch home (the installer copies, the product: all
# this script's own), keeps the programs' log as build/<name> and removes the scratch folder.
e2e_linux_cleanup() {
  local own
  own=$(pgrep -f "^$home/") && kill $own 2>/dev/null
  cp "$E2E_LOG" "$build/$1" 2>/dev/null
  rm -rf "$work"
}

# Windows: the drawing Wine prefix kept in <folder> of the build tree. Sets wine_dir, prefix,
# wine_run, the command prefix that runs a Windows program there (started in the background it
# keeps the program's process id), exe and the platform's waits: Wine is slower to start programs
# and to draw their windows.
e2e_wine() {
  wine_dir=$1
  prefix=$wine_dir/prefix-gui
  wine_run=("$E2E_ROOT/scripts/wine-run.sh" --dir "$wine_dir" --gui)
  exe=.exe
  E2E_WINDOW_WAIT=60 E2E_DRAW_SETTLE=1 E2E_MESSAGE_WAIT=30 E2E_FINISH_SETTLE=2 E2E_QUIT_WAIT=20
  E2E_PRODUCT_WAIT=20 E2E_UPDATE_WAIT=90 E2E_BROWSER_WAIT=30
}

e2e_on_wine() { [ -n "${wine_dir:-}" ]; }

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

# Where the product goes when no directory is chosen: installed (installed_win as Windows programs
# see it).
e2e_default_install_folder() {
  if e2e_on_wine; then
    installed="$prefix/drive_c/Program Files (x86)/Brannock/Tarnwick"
    installed_win='C:\Program Files (x86)\Brannock\Tarnwick'
  else
    installed=$home/data/Brannock/Tarnwick
  fi
}

# Whether the program copy has been deleted (Linux, when it ended) or its deletion scheduled for the
# next restart (Windows).
e2e_deletion_scheduled() {
  if e2e_on_wine; then
    e2e_run_wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null \
      | tr -d '\r' | grep -qi "$(basename "$1")"
  else
    [ ! -e "$1" ]
  fi
}

# e2e_choose_directory <path>: chooses a directory through the options panel's browse button and
# the folder dialog it opens (the framework's own on Linux, the system's under Wine): the path
# typed into the dialog's name field, then its button that accepts; done once the directory field
# shows another folder than before. On a loaded machine keys typed before the dialog has taken the
# focus are lost, and a dialog once closed with nothing typed and was opened again: the typing is
# tried again while the dialog stays, and the whole choice again while the field is unchanged.
e2e_choose_directory() {
  local before=$E2E_ARTIFACTS/.field-before.png round dialog
  e2e_field_shot "$before" || e2e_fail "no installer window to choose a directory in"
  for round in 1 2 3; do
    e2e_folder_dialog_choose "$1"
    e2e_wait 5 e2e_field_changed "$before" && return 0
    echo "the directory field shows the earlier folder after the folder dialog closed (round $round)" >>"$E2E_LOG"
    dialog=$(e2e_folder_dialog)
    if [ -n "$dialog" ]; then
      xdotool windowactivate --sync "$dialog" key Escape 2>/dev/null
      e2e_wait 10 e2e_folder_dialog_gone "$dialog"
    fi
  done
  e2e_screen
  cp "$E2E_SCREEN" "$E2E_ARTIFACTS/directory-field-actual.png"
  e2e_fail "the directory field never showed $1"
}

# e2e_field_shot <png>: the directory field's pixels (its text, without the browse button).
e2e_field_shot() {
  local X Y WIDTH HEIGHT
  e2e_geometry "$(e2e_window)" || return 1
  e2e_screen
  convert "$E2E_SCREEN" -crop "440x28+$(( X + 1 + 16 ))+$(( Y + 53 + 358 ))" +repage "$1"
}

# e2e_field_changed <png>: whether the directory field differs from that shot.
e2e_field_changed() {
  local X Y WIDTH HEIGHT
  e2e_geometry "$(e2e_window)" || return 1
  e2e_screen
  [ "$(e2e_pixels diff "$E2E_SCREEN" $(( X + 1 + 16 )) $(( Y + 53 + 358 )) "$1")" -gt 0 ]
}

# e2e_folder_dialog_choose <path>: the browse button, then the path typed into the dialog it opens
# (again while the dialog stays after the typing); fails if it never closes.
e2e_folder_dialog_choose() {
  local dialog attempt X Y WIDTH HEIGHT SCREEN
  e2e_click_content 500 372 # "浏览"
  e2e_wait "$E2E_WINDOW_WAIT" eval '[ -n "$(e2e_folder_dialog)" ]' || e2e_fail "no folder dialog"
  for attempt in 1 2 3; do
    dialog=$(e2e_folder_dialog)
    # Not found again after a typing that did not close it: it may have closed since.
    [ -n "$dialog" ] || { e2e_folder_dialog_gone "" && return 0; }
    e2e_wait_drawn "$dialog" || break
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool windowactivate --sync "$dialog" 2>/dev/null
    if e2e_on_wine; then
      # The name field, 63 pixels above the dialog's bottom edge; Return accepts the folder typed.
      xdotool mousemove $(( X + 450 )) $(( Y + HEIGHT - 63 )) click 1
      sleep 0.2
      xdotool key ctrl+a
      xdotool type --delay 20 "$1"
      xdotool key Return
    else
      # The name field, then the path ending in a separator: the dialog goes into that folder.
      xdotool mousemove $(( X + 500 )) $(( Y + 438 )) click 1
      sleep 0.2
      xdotool key ctrl+a
      xdotool type --delay 20 "$1/"
      xdotool key Return
      xdotool mousemove $(( X + 547 )) $(( Y + 476 )) click 1 # "Open"
    fi
    e2e_wait 10 e2e_folder_dialog_gone "$dialog" && return 0
    echo "the folder dialog stays after typing $1 (attempt $attempt)" >>"$E2E_LOG"
  done
  e2e_screen
  cp "$E2E_SCREEN" "$E2E_ARTIFACTS/folder-dialog-actual.png"
  e2e_fail "the folder dialog stays"
}
# e2e_folder_dialog_gone <window>: whether that dialog window is no longer shown (destroyed or
# unmapped) and no folder dialog is found in four searches over a second: a search made while
# windows come and go can miss one that is there, and the framework may move a dialog that is
# settling into a new window of the same title (once taken for a closed dialog on a loaded machine).
e2e_folder_dialog_gone() {
  local _
  [ -z "$1" ] || ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable' || return 1
  for _ in 1 2 3 4; do
    [ -z "$(e2e_folder_dialog)" ] || return 1
    sleep 0.3
  done
}
# e2e_keys <key...>: presses the keys one at a time to the focused window, as a user types them.
e2e_keys() {
  local key
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.3
  done
}

# e2e_type_into_folder_dialog <path>: the keyboard's way through the folder dialog that opened,
# whose name field has the focus: the path typed over the name in it, then Return (the framework's
# own dialog on Linux goes into the folder at the first Return and accepts it at the second).
e2e_type_into_folder_dialog() {
  local dialog
  e2e_wait "$E2E_WINDOW_WAIT" eval '[ -n "$(e2e_folder_dialog)" ]' || e2e_fail "no folder dialog"
  dialog=$(e2e_folder_dialog)
  e2e_wait_drawn "$dialog" || e2e_fail "the folder dialog is not drawn"
  e2e_keys ctrl+a # the name the dialog proposes, replaced
  if e2e_on_wine; then
    xdotool type --delay 20 "$1"
    e2e_keys Return
  else
    xdotool type --delay 20 "$1/"
    e2e_keys Return Return
  fi
  e2e_wait "$E2E_WINDOW_WAIT" e2e_folder_dialog_gone "$dialog" \
    || { e2e_screen; cp "$E2E_SCREEN" "$E2E_ARTIFACTS/folder-dialog-keys.png"; e2e_fail "the folder dialog stays after its keys"; }
}

# e2e_wait_drawn <window>: waits until two screenshots of the window half a second apart agree (a
# dialog takes typing once it has drawn itself).
e2e_wait_drawn() {
  local still=$E2E_ARTIFACTS/.still.png X Y WIDTH HEIGHT
  rm -f "$still"
  for _ in $(seq 40); do
    sleep 0.5
    e2e_geometry "$1" || continue
    e2e_screen
    [ -f "$still" ] && [ "$(identify -format '%wx%h' "$still")" = "${WIDTH}x$HEIGHT" ] \
      && [ "$(e2e_pixels diff "$E2E_SCREEN" "$X" "$Y" "$still")" -eq 0 ] && return 0
    convert "$E2E_SCREEN" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$still"
  done
  return 1
}
e2e_folder_dialog() { xdotool search --onlyvisible --name "${E2E_FOLDER_DIALOG:-^选择目录\$}" 2>/dev/null | head -n 1; }

# The install folder made so that the deployment cannot place the product's program: on Linux a
# folder the user may not write in; under Wine (run as root, Wine writes wherever root may) an
# earlier program file there, held open by a program that shares nothing.
e2e_block_copies() {
  rm -rf "$installed"
  mkdir -p "$installed"
  if e2e_on_wine; then
    echo "an earlier release" >"$installed/tarnwick.exe"
    e2e_run_wine "$build/bin/install_probe.exe" hold "$installed_win\\tarnwick.exe" >"$work/held" 2>/dev/null &
    E2E_HOLDER=$!
    e2e_wait 30 grep -q held "$work/held" || e2e_fail "the program file could not be held"
  else
    chmod 555 "$installed"
  fi
}

e2e_unblock_copies() {
  if e2e_on_wine; then
    e2e_kill_matching 'install_probe.exe'
    wait "$E2E_HOLDER" 2>/dev/null
  else
    chmod 755 "$installed"
  fi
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

# Whether a process has ended.
e2e_gone() { ! kill -0 "$1" 2>/dev/null; }

# The processes of this script's own programs whose command line matches the pattern: on Linux the
# pattern names the scratch home or the install folder in it; under Wine only the processes of this
# prefix count, whatever other prefixes run.
e2e_pids() {
  local process
  for process in $(pgrep -f "$1"); do
    if e2e_on_wine; then
      { tr '\0' '\n' <"/proc/$process/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix" || continue
    fi
    echo "$process"
  done
}

# Ends those processes at once and waits until they have gone.
e2e_kill_matching() {
  local pids
  pids=$(e2e_pids "$1")
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
  e2e_wait 20 e2e_none_matching "$1" || e2e_fail "processes matching $1 do not end: $(e2e_pids "$1")"
}
e2e_none_matching() { [ -z "$(e2e_pids "$1")" ]; }

# A pattern for e2e_pids matching the program copy e2e_start started (its path on Linux; under Wine,
# where the Windows process shows its own path, the copy's name, unique to this run).
e2e_copy_pattern() { if e2e_on_wine; then basename "$1"; else echo "^$1"; fi; }

# A path as the platform's programs are given it (under Wine, drive C: or else Z:, the root).
e2e_native_path() {
  if ! e2e_on_wine; then printf '%s' "$1"; return; fi
  local path=$1 drive=Z:
  case $path in "$prefix/drive_c/"*) path=${path#"$prefix/drive_c"}; drive=C: ;; esac
  printf '%s%s' "$drive" "${path//\//\\}"
}

# e2e_start <program> [arguments...]: a copy of the program (in the user's bin folder, or in work
# under Wine), started in the background as the test user or under Wine, its output added to
# $E2E_LOG. Copies keep the build's own programs free to be rebuilt. Sets started (the copy's
# path) and pid.
e2e_start() {
  local program=$1; shift
  if e2e_on_wine; then
    started=$work/$(basename "$program" .exe)-$RANDOM.exe
    cp "$program" "$started"
    e2e_run_wine "$started" "$@" >>"$E2E_LOG" 2>&1 &
  else
    started=$(e2e_user_copy "$program" "-$RANDOM")
    "${as_user[@]}" "$started" "$@" >>"$E2E_LOG" 2>&1 &
  fi
  pid=$!
}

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

# Whether a program is in place: executable on Linux; under Wine (which needs no mode bits) the
# file with ".exe" added.
e2e_program_at() { if e2e_on_wine; then [ -f "$1.exe" ]; else [ -x "$1" ]; fi; }

# Whether the product runs. Linux: it holds both its mutexes, read from /proc/locks (trying the
# locks with flock would make a product that starts meanwhile find its mutex taken, and would
# create a missing lock file as root). Wine: its program runs, started in this prefix.
e2e_product_running() {
  if e2e_on_wine; then
    [ -n "$(e2e_pids 'Tarnwick.tarnwick\.exe')" ]
    return
  fi
  e2e_lock_held SornetApp-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_acc \
    && e2e_lock_held tarnwick_9a3c5e71-2b8d-4e60-b1f4-7c05d2e8a693
}

# Linux: whether a process holds the lock file of that name in the user's runtime folder.
e2e_lock_held() {
  local inode
  inode=$(stat -c %i "$home/runtime/$1.lock" 2>/dev/null) || return 1
  grep -q ":$inode " /proc/locks
}

# e2e_expect_exit_0 <pid> <who>: waits for the process and expects it to have succeeded.
e2e_expect_exit_0() {
  local code
  wait "$1"; code=$?
  [ "$code" -eq 0 ] || e2e_fail "$2 ended with code $code"
}

# An interactive install with <program>: the welcome view, the install button, then <program file>
# (e2e_program_at) in place within 60 seconds, or "<what> was not installed".
e2e_install_interactively() {
  e2e_open installer "$1"
  e2e_click_until 276 212 "the install button" e2e_view_left welcome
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

# Clicks the title bar's close button of the installer's window; fails if there is no window.
e2e_click_close() {
  local window X Y WIDTH HEIGHT SCREEN
  window=$(e2e_window)
  [ -n "$window" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $(( X + 528 )) $(( Y + 26 )) click 1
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

# Answers the installer's message box: cancel or retry (under Wine with its key, on Linux with the
# framework's alert buttons).
e2e_answer() {
  if e2e_on_wine; then
    if [ "$1" = cancel ]; then e2e_answer_message Escape; else e2e_answer_message Return; fi
  else
    e2e_click_alert_button "$1"
  fi
}

# The product's program (the pattern for e2e_pids).
e2e_product_pattern() { if e2e_on_wine; then echo 'Tarnwick.tarnwick\.exe'; else echo "^$installed/tarnwick"; fi; }

# e2e_start_stand_in: the stand-in for a product that runs and cannot be asked to exit (it holds
# the product's mutexes, with no tray window), started and holding them; sets stub.
e2e_start_stand_in() {
  local ready=$work/stand-in-ready
  e2e_on_wine || ready=$home/tmp/stand-in-ready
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
  e2e_wait 60 eval 'e2e_gone "$pid" || [ "$(e2e_view_difference error-damaged)" -le 16 ]'
  kill -0 "$pid" 2>/dev/null || e2e_fail "the $1 installer ended instead of showing its error"
  e2e_expect_view error-damaged "the $1 installer" 1
  cp "$E2E_ARTIFACTS/error-damaged.png" "$E2E_ARTIFACTS/error-$1.png"
  [ ! -e "$installed/tarnwick$exe" ] || e2e_fail "the $1 installer installed something"
  e2e_click_primary # "退出"
  e2e_wait "$E2E_QUIT_WAIT" e2e_gone "$pid" || e2e_fail "the exit button did not end the $1 installer"
  e2e_expect_exit_0 "$pid" "the $1 installer"
}

# e2e_record <HKLM|HKCU\key> <value name>: the value's string data, "<missing>" if there is none,
# "<unreadable: ...>" if the records could not be read (read with Wine's reg, or on Linux from the
# records' databases).
e2e_record() {
  if e2e_on_wine; then
    local out data attempt
    # The records live in the 32-bit view. Only reg's own "unable to find" means there is no such
    # record; any other failure is asked again and, if it lasts, named as unreadable.
    for attempt in 1 2 3; do
      out=$(e2e_run_wine reg query "$1" /v "$2" /reg:32 2>&1 | tr -d '\r') && break
      if grep -q 'Unable to find the specified registry' <<<"$out"; then echo '<missing>'; return; fi
      [ "$attempt" -lt 3 ] || { echo "<unreadable: $(tail -n 1 <<<"$out")>"; return; }
      sleep 1
    done
    data=$(printf '%s\n' "$out" | sed -n "s/^    $2    REG_SZ    //p")
    [ -n "$data" ] || printf '%s\n' "$out" | grep -q "^    $2    REG_SZ" || { echo '<missing>'; return; }
    printf '%s' "$data"
  else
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
  fi
}

# e2e_expect_record <key> <value name> <expected data> <step>
e2e_expect_record() {
  local actual
  actual=$(e2e_record "$1" "$2")
  [ "$actual" = "$3" ] || e2e_fail "$4: $1 \"$2\" is \"$actual\", expected \"$3\""
}

# A path in the install folder as the product records it (a Windows path under Wine); without an
# argument the install folder itself.
e2e_recorded_path() {
  if e2e_on_wine; then
    printf '%s' "$installed_win${1:+\\${1//\//\\}}"
  else
    printf '%s' "$installed${1:+/$1}"
  fi
}

# Whether two paths are the same; under Wine regardless of case, as for Windows.
e2e_same_path() { if e2e_on_wine; then [ "${1,,}" = "${2,,}" ]; else [ "$1" = "$2" ]; fi; }

# Runs install_probe: on Linux the user's copy ($probe, which the script makes) as the user.
e2e_probe() {
  if e2e_on_wine; then
    e2e_run_wine "$build/bin/install_probe.exe" "$@" 2>/dev/null | tr -d '\r'
  else
    e2e_as_user "$probe" "$@"
  fi
}

# e2e_link_field <which> <field>: a field of the desktop, start-menu or pin link; "missing" if none.
e2e_link_field() {
  local out
  out=$(e2e_probe link "$1" 2>&1)
  [ "$out" = missing ] && { echo missing; return; }
  printf '%s\n' "$out" | sed -n "s/^$2=//p"
}

# A pattern for e2e_pids matching the browser of the versions <version pattern> matches.
e2e_browser_pattern() {
  if e2e_on_wine; then echo "Tarnwick.$1.tarnwickbrowser\.exe"; else echo "^$installed/$1/tarnwickbrowser"; fi
}

# e2e_check_desktop <step> <product>: on Linux the links name the product's icon, which is installed
# at each size of the installer's icon group in the user's icon theme, and the desktop's autostart
# entry starts what the Run record starts. Windows has neither.
e2e_check_desktop() {
  local step=$1 product=$2 size
  e2e_on_wine && return 0
  [ "$(e2e_link_field startmenu icon)" = tarnwick ] || e2e_fail "$step: the start-menu link's icon: $(e2e_link_field startmenu icon)"
  for size in 16 24 32 48 256; do
    [ -s "$home/data/icons/hicolor/${size}x${size}/apps/tarnwick.png" ] || e2e_fail "$step: no ${size}x${size} icon in the user's theme"
  done
  e2e_same_path "$(e2e_link_field autostart target)" "$product" || e2e_fail "$step: the desktop's autostart entry: $(e2e_link_field autostart target)"
  [ "$(e2e_link_field autostart arguments)" = -auto ] || e2e_fail "$step: the desktop's autostart entry's arguments"
}

# e2e_check_state <version> <last version or <missing>> <step>: the records, the start-menu link,
# the desktop's icon and autostart entry, the version folder and the running browser after an
# install of <version>.
e2e_check_state() {
  local version=$1 last=$2 step=$3 root_key product folder
  for root_key in HKCU HKLM; do
    e2e_expect_record "$root_key\\Software\\Brannock\\Tarnwick\\version" current "$version" "$step"
    e2e_expect_record "$root_key\\Software\\Brannock\\Tarnwick\\version" last "$last" "$step"
    e2e_expect_record "$root_key\\Software\\Brannock\\Tarnwick\\version" LastCheckTime 0 "$step"
  done
  local uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarnwick'
  product=$(e2e_recorded_path "tarnwick$exe")
  folder=$(e2e_recorded_path)
  e2e_expect_record "$uninstall" DisplayName "Varnholt $version" "$step"
  e2e_expect_record "$uninstall" UninstallString "\"$(e2e_recorded_path "uninstall$exe")\"" "$step"
  e2e_expect_record "$uninstall" DisplayIcon "$product" "$step"
  e2e_expect_record "$uninstall" DisplayVersion "$version" "$step"
  e2e_expect_record "$uninstall" Publisher Brannock "$step"
  # One entry in the list of installed programs: none in the 64-bit view beside the 32-bit one.
  if e2e_on_wine && e2e_run_wine reg query "$uninstall" /reg:64 >/dev/null 2>&1; then
    e2e_fail "$step: a second uninstall entry in the 64-bit view"
  fi
  e2e_expect_record 'HKLM\Software\Brannock\Tarnwick' InstallPath "$folder" "$step"
  e2e_expect_record 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' Tarnwick "\"$product\" -auto" "$step"

  e2e_same_path "$(e2e_link_field startmenu target)" "$product" || e2e_fail "$step: start-menu link: $(e2e_link_field startmenu target)"
  e2e_same_path "$(e2e_link_field startmenu workdir)" "$folder" || e2e_fail "$step: start-menu link's working directory"
  [ "$(e2e_link_field startmenu description)" = Varnholt ] || e2e_fail "$step: start-menu link's description"
  e2e_check_desktop "$step" "$product"
  e2e_program_at "$installed/$version/tarnwickbrowser" || e2e_fail "$step: the version folder $version is missing"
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

# A file of the user's in the install folder (user-notes.txt), which no run may touch.
e2e_put_user_file() {
  mkdir -p "$installed"
  printf 'the user'"'"'s own\n' > "$installed/user-notes.txt"
  e2e_on_wine || [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$home/data"
}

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

# --- An update killed at exact points (installer_bulky ends itself at step TW_KILL_AT_STEP) -----


# A listing of a folder: every folder, and every file with its MD5 sum, sorted.
e2e_tree_digest() {
  (cd "$1" && { find . -mindepth 1 -type d -printf 'folder %p\n'; find . -type f -print0 | xargs -0 -r md5sum; } | sort)
}

# Ends the product this script's runs started (and all else running from the install folder), and
# waits until it has gone.
e2e_stop_product() {
  local pattern="^$installed/"
  e2e_on_wine && pattern='Tarnwick.*\.exe'
  e2e_kill_matching "$pattern"
}

# e2e_kill_loop_prepare <payload folder>: the two states an install folder may be restored to or
# end in. The earlier installation: every file of the payload with other content, but for one the
# update adds, and the user's file; the new one: the payload and the user's file. Sets
# earlier_tree, earlier_digest and new_digest, and kill_files, kill_replaced, kill_created (how
# many files the payload has, replaces and adds).
e2e_kill_loop_prepare() {
  local payload=$1 new_tree
  earlier_tree=$work/earlier-installation
  new_tree=$work/new-installation
  rm -rf "$earlier_tree" "$new_tree"
  cp -a "$payload" "$earlier_tree"
  find "$earlier_tree" -type f -exec sh -c 'for f; do printf "earlier release\n" >> "$f"; done' sh {} +
  rm "$(find "$earlier_tree" -type f -name 'res*.dat' | sort | head -n 1)"
  printf 'the user'"'"'s own\n' > "$earlier_tree/user-notes.txt"
  cp -a "$payload" "$new_tree"
  cp "$earlier_tree/user-notes.txt" "$new_tree/"
  earlier_digest=$(e2e_tree_digest "$earlier_tree")
  new_digest=$(e2e_tree_digest "$new_tree")
  rm -rf "$new_tree"
  kill_files=$(find "$payload" -type f | wc -l)
  kill_created=1
  kill_replaced=$(( kill_files - kill_created ))
}

# Puts the earlier installation in place (as the user's on Linux).
e2e_put_earlier_installation() {
  rm -rf "$installed"
  mkdir -p "$(dirname "$installed")"
  cp -a "$earlier_tree" "$installed"
  e2e_on_wine || [ "$(id -u)" -ne 0 ] || chown -R 65534:65534 "$installed"
}

# e2e_run_killed <installer> <step> <what>: an unattended update that ends itself at the step;
# it must have ended that way: killed (SIGKILL, 128 + 9), or under Wine terminated with that code.
e2e_run_killed() {
  TW_KILL_AT_STEP=$2 e2e_start "$1" update
  e2e_wait "$E2E_UPDATE_WAIT" e2e_gone "$pid" || e2e_fail "$3: the run did not end"
  local code
  wait "$pid"; code=$?
  [ "$code" -eq 137 ] || e2e_fail "$3: the run ended with $code instead of being killed at step $2"
}

# e2e_expect_restored <installer> <earlier|new> <what>: the next run, interactive, restores the
# install folder before anything else: once its window shows, the folder holds exactly that
# installation, no journal is left and no extraction folder of the killed run; its close button
# then ends it.
e2e_expect_restored() {
  local expected=$earlier_digest actual
  [ "$2" = new ] && expected=$new_digest
  e2e_open "restoring installer" "$1"
  actual=$(e2e_tree_digest "$installed")
  [ "$actual" = "$expected" ] || e2e_fail "$3: the next run did not restore the $2 installation: $(diff <(echo "$expected") <(echo "$actual") | head -n 6)"
  [ "$(e2e_count_entries "$extraction_parent")" -eq 0 ] || e2e_fail "$3: the killed run's extraction folder is still there"
  e2e_click_close
  e2e_wait "$E2E_QUIT_WAIT" e2e_gone "$pid" || e2e_fail "$3: the close button did not end the restoring installer"
  e2e_expect_exit_0 "$pid" "$3: the restoring installer"
}

# The deployment journals in the install folder, one name a line.
e2e_journals() { (cd "$installed" 2>/dev/null && compgen -G '.tarnwick-install_*.journal' | sort); }

# e2e_expect_completed <installer> <what> <earlier|new>: an update run after it first restores the
# install folder to that installation (seen while it holds right after writing its own journal, the
# journals left out) and then completes the install: exactly the new release and the user's file,
# no extraction folder left.
e2e_expect_completed() {
  local expected=$earlier_digest before actual release=$work/release-completing
  [ "$3" = new ] && expected=$new_digest
  before=$(e2e_journals)
  rm -f "$release"
  TW_HOLD_AT_NEW_JOURNAL=$(e2e_recorded_path) TW_HOLD_UNTIL=$(e2e_native_path "$release") e2e_start "$1" update
  e2e_wait "$E2E_UPDATE_WAIT" eval '[ -n "$(comm -13 <(echo "$before") <(e2e_journals))" ] || e2e_gone "$pid"'
  e2e_gone "$pid" && e2e_fail "$2: the completing run ended before writing its journal"
  actual=$(e2e_tree_digest "$installed" | grep -v '\.tarnwick-install_[^/]*\.journal$')
  [ "$actual" = "$expected" ] || e2e_fail "$2: the completing run did not restore the $3 installation first: $(diff <(echo "$expected") <(echo "$actual") | head -n 6)"
  touch "$release"
  e2e_wait "$E2E_UPDATE_WAIT" e2e_gone "$pid" || e2e_fail "$2: the completing run did not end on its own"
  e2e_expect_exit_0 "$pid" "$2: the completing run"
  e2e_stop_product
  actual=$(e2e_tree_digest "$installed")
  [ "$actual" = "$new_digest" ] || e2e_fail "$2: not exactly the new release: $(diff <(echo "$new_digest") <(echo "$actual") | head -n 6)"
  [ "$(e2e_count_entries "$extraction_parent")" -eq 0 ] || e2e_fail "$2: an extraction folder was left"
}

# e2e_kill_loop <installer>: the update killed at points spread over its deployment, each followed
# by a run that must restore the earlier installation and then complete the new one; then killed
# at points of that restore. At some of the points an interactive run comes in between, which must
# have restored the folder before its window shows.
# The steps of a run over the earlier installation (R replaced, C added, F = R + C files): the
# journal; F copies beside their destinations; 2 per replaced file (moved aside, new one placed)
# and 1 per added one; the commit; the R earlier files deleted; the journal deleted.
e2e_kill_loop() {
  local installer=$1 F=$kill_files R=$kill_replaced C=$kill_created step expected points=0 checked=0
  local placed=$(( 1 + F + 2 * R + C )) commit=$(( 2 + F + 2 * R + C ))
  local last=$(( commit + R + 1 ))
  # A trailing "+" asks for the interactive run in between.
  local steps=(1+ 2 3 $(( F / 4 )) $(( F / 2 ))+ $(( 3 * F / 4 )) $(( F + 1 )) $(( F + 2 )) $(( F + 3 ))
               $(( F + 1 + R / 2 )) $(( F + 2 + R / 2 )) $(( F + 1 + R )) $(( F + 1 + 2 * R )) "$placed+"
               "$commit" $(( commit + 1 )) $(( commit + R / 2 ))+ $(( commit + R )) "$last")
  local point
  for point in "${steps[@]}"; do
    step=${point%+}
    e2e_put_earlier_installation
    e2e_run_killed "$installer" "$step" "killed at step $step of $last"
    if [ "$step" -lt "$last" ]; then
      e2e_journal_present || e2e_fail "killed at step $step: no journal in the install folder"
    fi
    expected=earlier
    [ "$step" -ge "$commit" ] && expected=new
    if [ "$point" != "$step" ]; then
      e2e_expect_restored "$installer" "$expected" "killed at step $step"
      checked=$(( checked + 1 ))
    fi
    e2e_expect_completed "$installer" "killed at step $step" "$expected"
    points=$(( points + 1 ))
    echo "killed at step $step of $last: completed by the next run"
  done

  # The restore killed in its turn: after a run killed with every new file placed (to undo: R
  # files back, C deleted, the journal), and after one killed half way through its copies (the
  # copies deleted first).
  local undo=$(( R + C + 1 ))
  local pairs=("$placed:1+" "$placed:$(( R / 2 ))" "$placed:$R" "$placed:$(( R + C ))" "$(( F / 2 )):$(( F / 4 ))+")
  local pair first second
  for pair in "${pairs[@]}"; do
    first=${pair%%:*} second=${pair##*:}
    second=${second%+}
    e2e_put_earlier_installation
    e2e_run_killed "$installer" "$first" "killed at step $first"
    e2e_run_killed "$installer" "$second" "restore killed at its step $second"
    e2e_journal_present || e2e_fail "restore killed at its step $second: the journal is gone"
    if [ "${pair%+}" != "$pair" ]; then
      e2e_expect_restored "$installer" earlier "restore killed at its step $second"
      checked=$(( checked + 1 ))
    fi
    e2e_expect_completed "$installer" "restore killed at its step $second" earlier
    points=$(( points + 1 ))
    echo "killed at step $first, its restore at step $second: completed by the next run"
  done
  echo "killed at $points points (${#steps[@]} of $last deployment steps, ${#pairs[@]} of a restore of up to $undo steps), $checked of them restored before an interactive run's window showed: every one completed"
}
