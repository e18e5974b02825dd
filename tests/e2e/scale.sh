#!/usr/bin/env bash
# The installer window on a scaled display, read from screenshots as look.sh reads it: at 125, 150,
# 175 and 200 % it stands at its 100 % size times the scale, laid out the same (the install button
# in its colour where it is at 100 %, times the scale), and its logo is drawn from the double-size
# artwork: sharper than the 100 % window's logo enlarged to the same size. Linux takes the scale
# from the X settings a desktop's settings daemon publishes (xsettingsd here), Windows under Wine
# from the display's DPI in the registry of a prefix of this test's own. The screenshots, logo crops
# and enlargements are kept in artifacts/screenshots/<linux|windows>/scale/ of the build tree.
# Usage: scale.sh linux|win <build tree>
set -uo pipefail
platform=$1
build=$(realpath "$2")
here=$(dirname "$(readlink -f "$0")")
. "$here/lib.sh"

e2e_window_script "$platform" scale

# The window at 200 % (1100 x 820) does not fit the end-to-end runs' 1280 x 800 screen.
E2E_SCREEN_SIZE=1920x1200

if [ "$platform" = win ]; then
  e2e_wine "$build/wine-scale"
  # The installer itself rather than the window harness: the framework reads the monitor's DPI only
  # in a process that runs a JUCE application, which the harness does not, so the harness's window
  # stays at 100 % whatever the DPI.
  program=installer
  launch() { e2e_run_wine "$build/bin/installer.exe" >>"$work/window.log" 2>&1 & pid=$!; }
  end_program() { e2e_kill_matching 'installer\.exe'; }
  # The display's DPI, which every program Wine starts from now on reads from the running server.
  # Not restarted to take it: a server ended before it has saved its registry loses the value.
  set_scale() {
    e2e_run_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $(( 96 * $1 / 100 )) /f >/dev/null 2>&1 \
      || e2e_fail "the DPI of $1 % could not be set"
  }
  # shellcheck disable=SC2016 # expanded when the script ends (e2e_cleanup)
  E2E_CLEANUP_EXTRA='e2e_wine_stop; rm -rf "$work"'
else
  program=window_harness
  launch() { e2e_linux_harness welcome; }
  end_program() { # and the settings of its scale
    kill "$pid" "$xsettings" 2>/dev/null
    wait "$pid" "$xsettings" 2>/dev/null
  }
  # What a desktop at that scale publishes (DPI in 1024ths); at 200 % it doubles whole windows and
  # gives the DPI before that too. The program reads it once, as it starts.
  set_scale() {
    case $1 in
      100) printf 'Gdk/WindowScalingFactor 1\nXft/DPI 98304\n' ;;
      125|150|175) printf 'Gdk/WindowScalingFactor 1\nXft/DPI %s\n' $(( 98304 * $1 / 100 )) ;;
      200) printf 'Gdk/WindowScalingFactor 2\nXft/DPI 196608\nGdk/UnscaledDPI 98304\n' ;;
    esac >"$work/xsettingsd.conf"
    echo 'Net/ThemeName "Adwaita"' >>"$work/xsettingsd.conf"
    HOME="$work/home" xsettingsd -c "$work/xsettingsd.conf" >>"$work/xsettingsd.log" 2>&1 &
    xsettings=$!
    e2e_wait 10 published "$1" || e2e_fail "xsettingsd does not publish the settings of $1 %: $(cat "$work/xsettingsd.log")"
  }
  published() { dump_xsettings 2>/dev/null | grep -qx "Xft/DPI $(( 98304 * $1 / 100 ))"; }
  # shellcheck disable=SC2016 # expanded when the script ends (e2e_cleanup)
  E2E_CLEANUP_EXTRA='kill "${pid:-}" "${xsettings:-}" 2>/dev/null; rm -rf "$work"'
fi

e2e_start_display
e2e_read_places
xdotool mousemove 1 1 # off every window to come: a button under the mouse shows another colour

# within_a_pixel <pixels> <hundredths>: whether the pixels are the hundredths of a pixel rounded
# either way.
within_a_pixel() { [ $(( $1 * 100 - $2 )) -lt 100 ] && [ $(( $2 - $1 * 100 )) -lt 100 ]; }
# scaled <n>: n logical pixels of the window in the display's pixels at the scale in percent.
scaled() { echo $(( ($1 * percent + 50) / 100 )); }
# The logo, 102 x 129, at (225, 27) of the content: (226, 80) of the window, below its 1-pixel frame
# and 52-pixel title bar. The install button's middle, (276, 212) of the content, likewise.
logo=($(( E2E_CONTENT_AT[0] + E2E_AT_LOGO[0] )) $(( E2E_CONTENT_AT[1] + E2E_AT_LOGO[1] )))
logo+=($(( logo[0] + 102 )) $(( logo[1] + 129 )))
button=($(( E2E_CONTENT_AT[0] + E2E_AT_PRIMARY[0] )) $(( E2E_CONTENT_AT[1] + E2E_AT_PRIMARY[1] )))

for percent in 100 125 150 175 200; do
  e2e_step "$percent %"
  set_scale "$percent"
  launch
  e2e_wait "${E2E_WINDOW_WAIT:-20}" e2e_has_window || e2e_fail "no window at $percent %: $(tail -n 5 "$work/window.log")"
  e2e_wait_drawn "$(e2e_window)" || e2e_fail "the window at $percent % is never still"
  eval "$(xdotool getwindowgeometry --shell "$(e2e_window)")"
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$E2E_ARTIFACTS/window-$percent.png"
  end_program
  e2e_wait 20 eval '! e2e_has_window' || e2e_fail "the window at $percent % stays"

  colour=$(e2e_pixels colour "$work/screen.png" $(( X + button[0] * percent / 100 )) $(( Y + button[1] * percent / 100 )))
  x0=$(scaled "${logo[0]}") y0=$(scaled "${logo[1]}") x1=$(scaled "${logo[2]}") y1=$(scaled "${logo[3]}")
  convert "$work/screen.png" -crop "$(( x1 - x0 ))x$(( y1 - y0 ))+$(( X + x0 ))+$(( Y + y0 ))" +repage "$E2E_ARTIFACTS/logo-$percent.png"
  sharpness=$(e2e_pixels sharpness "$E2E_ARTIFACTS/logo-$percent.png")
  if [ "$percent" -eq 100 ]; then
    [ "${WIDTH}x$HEIGHT" = "${E2E_WINDOW_WIDTH}x$E2E_COLLAPSED_HEIGHT" ] \
      || e2e_fail "the $program window is ${WIDTH}x$HEIGHT at 100 %, expected ${E2E_WINDOW_WIDTH}x$E2E_COLLAPSED_HEIGHT"
    [ "$colour" = 008EE8 ] || e2e_fail "the install button is $colour at 100 %, expected 008EE8"
    width=$WIDTH height=$HEIGHT button_colour=$colour
    echo "100 %: ${WIDTH}x$HEIGHT, install button $colour, logo sharpness $sharpness"
    continue
  fi

  # The 100 % logo as a plain enlargement would show it (bicubic).
  convert "$E2E_ARTIFACTS/logo-100.png" -filter Catrom -resize "$(( x1 - x0 ))x$(( y1 - y0 ))!" "$E2E_ARTIFACTS/logo-100-enlarged-$percent.png"
  enlarged=$(e2e_pixels sharpness "$E2E_ARTIFACTS/logo-100-enlarged-$percent.png")
  echo "$percent %: ${WIDTH}x$HEIGHT, install button $colour, logo sharpness $sharpness (the 100 % logo enlarged: $enlarged)"
  # A half pixel (410 x 1.25) may round either way.
  # shellcheck disable=SC2015 # fails unless every condition holds
  within_a_pixel "$WIDTH" "$(( width * percent ))" && within_a_pixel "$HEIGHT" "$(( height * percent ))" \
    || e2e_fail "the window is ${WIDTH}x$HEIGHT at $percent %, expected $(scaled "$width")x$(scaled "$height")"
  [ "$colour" = "$button_colour" ] || e2e_fail "the install button is $colour at $percent %, $button_colour at 100 %"
  # Drawn from the double-size artwork the logo's edges stay one or two pixels wide; an enlarged
  # image spreads them (measured: 2.0, 2.3, 2.8 and 5.9 times the enlargement's figure at 125, 150,
  # 175 and 200 %).
  [ "$sharpness" -ge $(( enlarged * 3 / 2 )) ] \
    || e2e_fail "the logo at $percent % is drawn enlarged: sharpness $sharpness, not 1.5 times the enlarged 100 % logo's $enlarged"
  if [ "$percent" -eq 200 ]; then
    # At twice the size the double-size artwork is drawn pixel for pixel: exactly it, laid over the
    # window's ground (the colour of the crop's corner, which the artwork leaves transparent).
    ground=$(e2e_pixels colour "$E2E_ARTIFACTS/logo-200.png" 0 0)
    convert -size "$(( x1 - x0 ))x$(( y1 - y0 ))" "xc:#$ground" "$build/artwork/logo@2x.png" -composite "$E2E_ARTIFACTS/logo-200-expected.png"
    differ=$(e2e_pixels diff "$E2E_ARTIFACTS/logo-200.png" 0 0 "$E2E_ARTIFACTS/logo-200-expected.png")
    [ "$differ" -eq 0 ] || e2e_fail "the logo at 200 % is not the double-size artwork: $differ pixels differ (logo-200.png, logo-200-expected.png)"
  fi
done

echo "scale checks passed; screenshots in $E2E_ARTIFACTS"
