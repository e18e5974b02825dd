# shellcheck shell=bash
# The private X display and its window manager, screenshots and polling, for the end-to-end
# scripts (sourced by lib.sh).
#
# Globals set here: DISPLAY (exported), E2E_XVFB, E2E_OPENBOX (the display's processes), the EXIT
# trap (e2e_cleanup), E2E_ARTIFACTS (the script's screenshot folder), E2E_SCREEN (the last
# screenshot); e2e_geometry sets X, Y, WIDTH, HEIGHT, which its callers declare local.
# Globals read here: build, E2E_ROOT, E2E_SCREEN_SIZE (optional), E2E_CLEANUP_EXTRA (what the
# platform's set-up ends with the script), TMPDIR.
# shellcheck disable=SC2034,SC2154 # the globals above pass between these files and the scripts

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

# Screenshots go to build/artifacts/screenshots/<folder>, emptied first: a folder of the script's
# own, since others run meanwhile.
e2e_artifacts() {
  E2E_ARTIFACTS=$build/artifacts/screenshots/$1
  rm -rf "$E2E_ARTIFACTS"
  mkdir -p "$E2E_ARTIFACTS/references"
}

e2e_pixels() { /usr/bin/python3 "$E2E_ROOT/tests/e2e/pixels.py" "$@"; }

# The whole screen now, in $E2E_SCREEN.
e2e_screen() {
  E2E_SCREEN=$E2E_ARTIFACTS/.screen.png
  import -window root "$E2E_SCREEN"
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
