#!/usr/bin/env bash
# Pixel checks of the installer window as the real build draws it on an X display (Linux natively,
# Windows under Wine), read from screenshots of the screen: the button fills and the hover colour,
# the transparent options button, the close glyph, the tick box, the progress bar at 0, 1/2 and 1,
# the window sizes, and the directory field's list and (Linux) the folder browser over it. The window is shown by window_harness in each state; the mouse is moved
# with xdotool. Screenshots of every view are kept in build/<tree>/artifacts/screenshots/.
# Usage: look.sh linux|win <build tree>
set -uo pipefail
platform=$1
build=$(realpath "$2")
here=$(dirname "$(readlink -f "$0")")
. "$here/lib.sh"

e2e_window_script "$platform" window
pixels() { /usr/bin/python3 "$here/pixels.py" "$@"; }

if [ "$platform" = win ]; then
  e2e_wine "$build/wine-look"
  launch() { "${wine_run[@]}" "$build/bin/window_harness.exe" "$@" >>"$work/window.log" 2>&1 & pid=$!; }
  # shellcheck disable=SC2016 # expanded when the script ends (e2e_cleanup)
  E2E_CLEANUP_EXTRA='e2e_wine_stop; rm -rf "$work"'
else
  launch() { e2e_linux_harness "$@"; }
  # shellcheck disable=SC2016 # expanded when the script ends (e2e_cleanup)
  E2E_CLEANUP_EXTRA='kill "${pid:-}" 2>/dev/null; rm -rf "$work"'
fi

e2e_start_display
e2e_read_places

# show <state...>: the harness in that state; sets X, Y, WIDTH, HEIGHT of the window and cx, cy,
# the screen position of the content's top-left corner (a 1-pixel frame, a 52-pixel title bar).
# The places read are those of lib.sh's table (window.sh).
show() {
  launch "$@"
  e2e_wait 60 e2e_has_window || e2e_fail "no window for state $*"
  xdotool mousemove 1 1
  e2e_wait_drawn "$(e2e_window)" || e2e_fail "the window for state $* is never still"
  geometry
}
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$(e2e_window)")"
  cx=$(( X + E2E_CONTENT_AT[0] )) cy=$(( Y + E2E_CONTENT_AT[1] ))
}
hide() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  e2e_wait 20 bash -c "! xdotool search --name '^Varnholt[0-9]' >/dev/null 2>&1" || e2e_fail "the window stays"
}
# shot <name>: the screen now, and the window cut out of it as an artefact.
shot() {
  import -window root "$work/$1.png"
  convert "$work/$1.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$E2E_ARTIFACTS/$1.png"
}
# Whether the folder dialog, where it stands now, is drawn on the window's background (its corner
# kept in corner; the shot as the folder-browser artefact).
folder_browser_on_background() {
  local X Y WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$(e2e_folder_dialog)")" || return 1
  shot folder-browser
  corner=$(pixels colour "$work/folder-browser.png" $(( X + 4 )) $(( Y + 4 )))
  [ "$corner" = 24262D ]
}
content_colour() { pixels colour "$work/$1.png" $(( cx + $2 )) $(( cy + $3 )); }
# shot_when <name> <command...>: shots until the command, run after each, succeeds (the window
# answers the mouse in its own time); fails after 15 seconds.
shot_when() {
  local name=$1 end=$(( $(date +%s) + 15 ))
  shift
  while :; do
    shot "$name"
    "$@" && return 0
    [ "$(date +%s)" -lt "$end" ] || return 1
    sleep 0.2
  done
}
colour_is() { [ "$(content_colour "$1" "$2" "$3")" = "$4" ]; }
expect_colour() { # <shot> <x> <y> <RRGGBB> <what>
  local actual
  actual=$(content_colour "$1" "$2" "$3")
  [ "$actual" = "$4" ] || e2e_fail "$5: $actual at ($2, $3), expected $4"
}
# Pixels of the close glyph's colours in the right end of the title bar.
glyph_pixels() { pixels count "$work/$1.png" $(( X + WIDTH - 60 )) "$Y" $(( X + WIDTH - 2 )) $(( Y + E2E_TITLE_BAR - 1 )) "$2" 24; }

e2e_step "welcome view: sizes, fills, hover"
show welcome
# shellcheck disable=SC2015 # fails unless every condition holds
[ "$WIDTH" -eq "$E2E_WINDOW_WIDTH" ] && [ "$HEIGHT" -eq "$E2E_COLLAPSED_HEIGHT" ] \
  || e2e_fail "the window is ${WIDTH}x$HEIGHT, expected ${E2E_WINDOW_WIDTH}x$E2E_COLLAPSED_HEIGHT"
shot welcome
expect_colour welcome 0 0 24262D "window background"
expect_colour welcome "${E2E_AT_PRIMARY_CORNER[@]}" 008EE8 "installButton"
expect_colour welcome "${E2E_AT_PRIMARY_FAR_CORNER[@]}" 008EE8 "installButton (lower right)"
expect_colour welcome "${E2E_AT_MORE_OPTIONS_CORNER[@]}" 24262D "moreOptionsButton is transparent"
[ "$(glyph_pixels welcome 8A8A8A)" -gt 10 ] || e2e_fail "no grey close glyph"
[ "$(glyph_pixels welcome 0092EB)" -eq 0 ] || e2e_fail "the close glyph is blue without the mouse"

xdotool mousemove $(( cx + E2E_AT_PRIMARY[0] )) $(( cy + E2E_AT_PRIMARY[1] ))
shot_when welcome-hover-install colour_is welcome-hover-install "${E2E_AT_PRIMARY_CORNER[@]}" 69BCF1
expect_colour welcome-hover-install "${E2E_AT_PRIMARY_CORNER[@]}" 69BCF1 "installButton under the mouse"
expect_colour welcome-hover-install "${E2E_AT_PRIMARY_FAR_CORNER[@]}" 69BCF1 "installButton under the mouse (lower right)"

# Pressed, it shows its plain colour again (released away from it, so nothing is clicked).
xdotool mousedown 1
shot_when welcome-pressed-install colour_is welcome-pressed-install "${E2E_AT_PRIMARY_CORNER[@]}" 008EE8
xdotool mousemove 1 1 mouseup 1
expect_colour welcome-pressed-install "${E2E_AT_PRIMARY_CORNER[@]}" 008EE8 "installButton pressed"

xdotool mousemove $(( cx + E2E_AT_MORE_OPTIONS[0] )) $(( cy + E2E_AT_MORE_OPTIONS[1] ))
shot_when welcome-hover-options colour_is welcome-hover-options "${E2E_AT_PRIMARY_CORNER[@]}" 008EE8
expect_colour welcome-hover-options "${E2E_AT_MORE_OPTIONS_CORNER[@]}" 24262D "moreOptionsButton under the mouse stays transparent"
expect_colour welcome-hover-options "${E2E_AT_PRIMARY_CORNER[@]}" 008EE8 "installButton without the mouse"

xdotool mousemove $(( X + WIDTH + E2E_AT_CLOSE[0] )) $(( Y + E2E_AT_CLOSE[1] ))   # the close glyph
glyph_is_blue() { [ "$(glyph_pixels welcome-hover-close 0092EB)" -gt 10 ]; }
shot_when welcome-hover-close glyph_is_blue
[ "$(glyph_pixels welcome-hover-close 0092EB)" -gt 10 ] || e2e_fail "the close glyph does not turn blue under the mouse"
[ "$(glyph_pixels welcome-hover-close 8A8A8A)" -eq 0 ] || e2e_fail "the grey glyph stays under the mouse"

e2e_step "options panel: size and tick box"
xdotool mousemove $(( cx + E2E_AT_MORE_OPTIONS[0] )) $(( cy + E2E_AT_MORE_OPTIONS[1] )) click 1
expanded() { geometry; [ "$HEIGHT" -eq "$E2E_EXPANDED_HEIGHT" ]; }
e2e_wait 15 expanded
xdotool mousemove 1 1
e2e_wait_drawn "$(e2e_window)" || e2e_fail "the expanded window is never still"
geometry
# shellcheck disable=SC2015 # fails unless every condition holds
[ "$WIDTH" -eq "$E2E_WINDOW_WIDTH" ] && [ "$HEIGHT" -eq "$E2E_EXPANDED_HEIGHT" ] \
  || e2e_fail "the expanded window is ${WIDTH}x$HEIGHT, expected ${E2E_WINDOW_WIDTH}x$E2E_EXPANDED_HEIGHT"
shot welcome-expanded
# autostartToggle at (16, 388) (tx, ty): a 14 x 14 box at (4, 7) drawn with a 1-pixel line on its
# edges.
tx=${E2E_AUTOSTART_TOGGLE[0]} ty=${E2E_AUTOSTART_TOGGLE[1]}
box=$(pixels bbox "$work/welcome-expanded.png" $(( cx + tx )) $(( cy + ty )) $(( cx + tx + 22 )) $(( cy + ty + 25 )) 24262D)
expected="$(( cx + tx + 3 )) $(( cy + ty + 6 )) $(( cx + tx + 18 )) $(( cy + ty + 21 ))"
[ "$box" = "$expected" ] || e2e_fail "tick box covers ($box), expected ($expected)"
# Its top edge at y 7.0 covers half of rows 6 and 7: grey 0x808080 at half strength over the
# background.
for row in $(( ty + 6 )) $(( ty + 7 )); do
  [ "$(pixels count "$work/welcome-expanded.png" $(( cx + tx + 11 )) $(( cy + row )) $(( cx + tx + 11 )) $(( cy + row )) 525356 6)" -eq 1 ] \
    || e2e_fail "the tick box edge at row $row is $(content_colour welcome-expanded $(( tx + 11 )) "$row"), not half grey"
done
hide

e2e_step "progress bar at 0, 1/2 and 1"
# The bar's first column and row and its width (bar_x, bar_y, bar_width): filled not at all, half
# and whole.
read -r bar_x bar_y bar_width <<<"${E2E_PROGRESS_BAR[*]}"
for progress in "0 1 0" "1 2 $(( bar_width / 2 ))" "1 1 $bar_width"; do
  # shellcheck disable=SC2086 # split into its three numbers
  set -- $progress
  show installing "$1" "$2"
  shot "installing-$1-of-$2"
  filled=$(pixels extent "$work/installing-$1-of-$2.png" $(( cx + bar_x )) $(( cy + bar_y )) "$bar_width")
  [ "$filled" -eq "$3" ] || e2e_fail "progress $1/$2 fills $filled of $bar_width pixels, expected $3"
  for row in "$bar_y" $(( bar_y + 1 )); do
    [ "$(content_colour "installing-$1-of-$2" $(( bar_x + 235 )) "$row")" != 24262D ] || e2e_fail "no track at row $row"
  done
  for row in $(( bar_y - 1 )) $(( bar_y + 2 )); do
    expect_colour "installing-$1-of-$2" $(( bar_x + 145 )) "$row" 24262D "the bar is 2 pixels high"
  done
  hide
done
cp "$E2E_ARTIFACTS/installing-1-of-2.png" "$E2E_ARTIFACTS/installing.png"

e2e_step "finished and error views"
# Each read where its own window stood: two windows in a row are not always placed alike.
for check in "finished 008EE8 launchButton" "error-damaged 3F444D exitButton"; do
  read -r view colour button <<<"$check"
  show "$view"
  shot "$view"
  expect_colour "$view" "${E2E_AT_PRIMARY_CORNER[@]}" "$colour" "$button"
  hide
done

e2e_step "over the window: the directory field's list, and on Linux the framework's folder browser"
# The list opens below the field (16, 358, 450 x 28) with the current choice highlighted.
show directory-list
shot_when directory-list colour_is directory-list "${E2E_AT_DIRECTORY_LIST[@]}" 008EE8 \
  || e2e_fail "the directory field's list shows its choice in $(content_colour directory-list "${E2E_AT_DIRECTORY_LIST[@]}"), not the window's blue"
hide
if [ "$platform" = linux ]; then
  show folder-browser
  # shellcheck disable=SC2016 # expanded by eval at each poll
  e2e_wait 15 eval '[ -n "$(e2e_folder_dialog)" ]' || e2e_fail "the browse button opened no folder browser"
  e2e_wait_drawn "$(e2e_folder_dialog)" || e2e_fail "the folder browser is never still"
  # Read where it stands at each try: on a loaded machine the dialog was once found and still, yet
  # not yet shown at its place over the window.
  corner=none
  e2e_wait 15 folder_browser_on_background \
    || e2e_fail "the folder browser is not drawn on the window's background (its corner: $corner)"
  hide
fi

echo "look checks passed; screenshots in $E2E_ARTIFACTS"
