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
  E2E_CLEANUP_EXTRA='e2e_wine_stop; rm -rf "$work"'
else
  launch() { e2e_linux_harness "$@"; }
  E2E_CLEANUP_EXTRA='kill "${pid:-}" 2>/dev/null; rm -rf "$work"'
fi

e2e_start_display

# show <state...>: the harness in that state; sets X, Y, WIDTH, HEIGHT of the window and cx, cy,
# the screen position of the content's top-left corner (a 1-pixel frame, a 52-pixel title bar).
show() {
  launch "$@"
  e2e_wait 60 e2e_has_window || e2e_fail "no window for state $*"
  xdotool mousemove 1 1
  e2e_wait_drawn "$(e2e_window)" || e2e_fail "the window for state $* is never still"
  geometry
}
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$(e2e_window)")"
  cx=$(( X + 1 )) cy=$(( Y + 53 ))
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
glyph_pixels() { pixels count "$work/$1.png" $(( X + WIDTH - 60 )) "$Y" $(( X + WIDTH - 2 )) $(( Y + 51 )) "$2" 24; }

e2e_step "welcome view: sizes, fills, hover"
show welcome
[ "$WIDTH" -eq 550 ] && [ "$HEIGHT" -eq 410 ] || e2e_fail "the window is ${WIDTH}x$HEIGHT, expected 550x410"
shot welcome
expect_colour welcome 0 0 24262D "window background"
expect_colour welcome 198 194 008EE8 "installButton"
expect_colour welcome 356 230 008EE8 "installButton (lower right)"
expect_colour welcome 444 322 24262D "moreOptionsButton is transparent"
[ "$(glyph_pixels welcome 8A8A8A)" -gt 10 ] || e2e_fail "no grey close glyph"
[ "$(glyph_pixels welcome 0092EB)" -eq 0 ] || e2e_fail "the close glyph is blue without the mouse"

xdotool mousemove $(( cx + 276 )) $(( cy + 212 ))
shot_when welcome-hover-install colour_is welcome-hover-install 198 194 69BCF1
expect_colour welcome-hover-install 198 194 69BCF1 "installButton under the mouse"
expect_colour welcome-hover-install 356 230 69BCF1 "installButton under the mouse (lower right)"

# Pressed, it shows its plain colour again (released away from it, so nothing is clicked).
xdotool mousedown 1
shot_when welcome-pressed-install colour_is welcome-pressed-install 198 194 008EE8
xdotool mousemove 1 1 mouseup 1
expect_colour welcome-pressed-install 198 194 008EE8 "installButton pressed"

xdotool mousemove $(( cx + 490 )) $(( cy + 333 ))
shot_when welcome-hover-options colour_is welcome-hover-options 198 194 008EE8
expect_colour welcome-hover-options 444 322 24262D "moreOptionsButton under the mouse stays transparent"
expect_colour welcome-hover-options 198 194 008EE8 "installButton without the mouse"

xdotool mousemove $(( X + WIDTH - 22 )) $(( Y + 26 ))   # the close glyph
glyph_is_blue() { [ "$(glyph_pixels welcome-hover-close 0092EB)" -gt 10 ]; }
shot_when welcome-hover-close glyph_is_blue
[ "$(glyph_pixels welcome-hover-close 0092EB)" -gt 10 ] || e2e_fail "the close glyph does not turn blue under the mouse"
[ "$(glyph_pixels welcome-hover-close 8A8A8A)" -eq 0 ] || e2e_fail "the grey glyph stays under the mouse"

e2e_step "options panel: size and tick box"
xdotool mousemove $(( cx + 490 )) $(( cy + 333 )) click 1
expanded() { geometry; [ "$HEIGHT" -eq 468 ]; }
e2e_wait 15 expanded
xdotool mousemove 1 1
e2e_wait_drawn "$(e2e_window)" || e2e_fail "the expanded window is never still"
geometry
[ "$WIDTH" -eq 550 ] && [ "$HEIGHT" -eq 468 ] || e2e_fail "the expanded window is ${WIDTH}x$HEIGHT, expected 550x468"
shot welcome-expanded
# autostartToggle at (16, 388): a 14 x 14 box at (4, 7) drawn with a 1-pixel line on its edges.
box=$(pixels bbox "$work/welcome-expanded.png" $(( cx + 16 )) $(( cy + 388 )) $(( cx + 38 )) $(( cy + 413 )) 24262D)
expected="$(( cx + 19 )) $(( cy + 394 )) $(( cx + 34 )) $(( cy + 409 ))"
[ "$box" = "$expected" ] || e2e_fail "tick box covers ($box), expected ($expected)"
# Its top edge at y 7.0 covers half of rows 6 and 7: grey 0x808080 at half strength over the
# background.
for row in 394 395; do
  [ "$(pixels count "$work/welcome-expanded.png" $(( cx + 27 )) $(( cy + row )) $(( cx + 27 )) $(( cy + row )) 525356 6)" -eq 1 ] \
    || e2e_fail "the tick box edge at row $row is $(content_colour welcome-expanded 27 $row), not half grey"
done
hide

e2e_step "progress bar at 0, 1/2 and 1"
for progress in "0 1 0" "1 2 119" "1 1 238"; do
  set -- $progress
  show installing "$1" "$2"
  shot "installing-$1-of-$2"
  filled=$(pixels extent "$work/installing-$1-of-$2.png" $(( cx + 155 )) $(( cy + 210 )) 238)
  [ "$filled" -eq "$3" ] || e2e_fail "progress $1/$2 fills $filled of 238 pixels, expected $3"
  for row in 210 211; do
    [ "$(content_colour "installing-$1-of-$2" 390 $row)" != 24262D ] || e2e_fail "no track at row $row"
  done
  for row in 209 212; do
    expect_colour "installing-$1-of-$2" 300 $row 24262D "the bar is 2 pixels high"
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
  expect_colour "$view" 198 194 "$colour" "$button"
  hide
done

e2e_step "over the window: the directory field's list, and on Linux the framework's folder browser"
# The list opens below the field (16, 358, 450 x 28) with the current choice highlighted.
show directory-list
shot_when directory-list colour_is directory-list 440 400 008EE8 \
  || e2e_fail "the directory field's list shows its choice in $(content_colour directory-list 440 400), not the window's blue"
hide
if [ "$platform" = linux ]; then
  show folder-browser
  e2e_wait 15 eval '[ -n "$(e2e_folder_dialog)" ]' || e2e_fail "the browse button opened no folder browser"
  e2e_wait_drawn "$(e2e_folder_dialog)" || e2e_fail "the folder browser is never still"
  eval "$(xdotool getwindowgeometry --shell "$(e2e_folder_dialog)")"
  shot folder-browser
  [ "$(pixels colour "$work/folder-browser.png" $(( X + 4 )) $(( Y + 4 )))" = 24262D ] \
    || e2e_fail "the folder browser is not drawn on the window's background"
  hide
fi

echo "look checks passed; screenshots in $E2E_ARTIFACTS"
