# Shared by the end-to-end scripts: a private X display with a window manager, finding and
# clicking the installer's window, screenshots, and polling.

e2e_fail() { echo "FAIL: $*" >&2; exit 1; }
e2e_step() { echo "== $*"; }

# Starts Xvfb and openbox on a free display; both end with the script.
e2e_start_display() {
  local number
  for number in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
  done
  Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  E2E_XVFB=$!
  export DISPLAY=":$number"
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
  E2E_OPENBOX=$!
  sleep 0.5
  trap 'e2e_cleanup' EXIT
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

e2e_window() { xdotool search --name '^Varnholt[0-9]' 2>/dev/null | head -n 1; }
e2e_has_window() { [ -n "$(e2e_window)" ]; }

# Clicks a point given in content coordinates (below the 52-pixel title bar).
e2e_click_content() {
  local window X Y WIDTH HEIGHT SCREEN
  window=$(e2e_window)
  [ -n "$window" ] || e2e_fail "no installer window to click"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $(( X + $1 )) $(( Y + 52 + $2 )) click 1
}

# The primary button (install, launch, exit) shares one rectangle: (192, 190, 168, 44).
e2e_click_primary() { e2e_click_content 276 212; }

e2e_screenshot() {
  mkdir -p "$E2E_ARTIFACTS"
  import -window root "$E2E_ARTIFACTS/$1.png"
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

# Answers the framework's alert window (Linux) by clicking a button: its two buttons, Retry and
# Cancel, sit side by side centred 21 pixels above its bottom edge, 70 pixels apart.
e2e_click_alert_button() {
  local offset=-35 X Y WIDTH HEIGHT SCREEN
  [ "$1" = cancel ] && offset=35
  for _ in $(seq 20); do
    [ -n "$(e2e_message_box)" ] || return 0
    eval "$(xdotool getwindowgeometry --shell "$(e2e_message_box)")"
    xdotool mousemove $(( X + WIDTH / 2 + offset )) $(( Y + HEIGHT - 21 )) click 1
    sleep 0.7
  done
  [ -z "$(e2e_message_box)" ]
}

# Linux: a scratch home for the test user in a new folder under /tmp (a build tree under /root is
# out of the user's reach). Started as root, programs run as "nobody", so an install goes to the
# user's data folder. Sets work, home and as_user, the command prefix that runs a program as that
# user there (started in the background it keeps the program's process id); e2e_as_user runs one.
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
}

e2e_as_user() { "${as_user[@]}" "$@"; }

# A copy of a program in the user's bin folder, owned by the user; prints its path.
e2e_user_copy() {
  local copy=$home/bin/$(basename "$1")${2:-}
  cp "$1" "$copy"
  [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$copy"
  echo "$copy"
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
