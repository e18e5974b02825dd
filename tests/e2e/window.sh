# shellcheck shell=bash
# Finding and clicking the installer's window, reading its views from the screen against the window
# harness's references, its message box and the folder dialog, for the end-to-end scripts (sourced
# by lib.sh). Where the platforms differ (starting the harness, typing into the folder dialog,
# answering the message box) the host file's functions take their platform's way.
#
# Globals set here: the window's sizes (E2E_WINDOW_WIDTH ...) at source time, its places
# (E2E_CONTENT_AT ... E2E_PROGRESS_BAR) by e2e_read_places; E2E_SIZES_SEEN (e2e_reference_of), E2E_ALERT_PLACE (e2e_alert_centred),
# through e2e_screen E2E_SCREEN; xdotool's geometry, read with eval, leaves WINDOW (and SCREEN in
# e2e_click_alert_button) set too.
# Globals read here: E2E_ROOT, tree, E2E_ARTIFACTS, E2E_SCREEN, E2E_LOG, E2E_WINDOW_WAIT,
# E2E_FOLDER_DIALOG (optional: another folder dialog title), E2E_UPDATE_EXPECTED (optional).
# shellcheck disable=SC2034,SC2154 # the globals above pass between these files and the scripts

# --- Where the window's parts are ---------------------------------------------------------------
# The window's sizes, as the installer must show them: 550 pixels wide, 410 high with the options
# panel closed and 468 with it open.
E2E_WINDOW_WIDTH=550
E2E_COLLAPSED_HEIGHT=410
E2E_EXPANDED_HEIGHT=468

# e2e_read_places: every place of the window that the scripts click, point at or read, as the
# window harness of this build prints them ("window_harness places"), into these arrays; a script
# reads them once its display and host stand. Points
# are "x y" in pixels of the content (below the title bar) unless said otherwise; each is given to
# a command as "${E2E_AT_PRIMARY[@]}" or read as ${E2E_AT_PRIMARY[0]} and ${E2E_AT_PRIMARY[1]}.
#   E2E_CONTENT_AT, E2E_CONTENT_LESS  the content's top-left corner in the window (inside its frame,
#                     below the title bar), and how much narrower and lower the content is
#   E2E_TITLE_BAR     the title bar's height
#   E2E_AT_CLOSE      the close button's middle: x from the window's right edge, y from its top
#   E2E_AT_PRIMARY, E2E_AT_MORE_OPTIONS, E2E_AT_BROWSE  the middles of those buttons
#   E2E_AT_AUTOSTART  the autostart tick box (10 pixels in, half way down)
#   E2E_AUTOSTART_TOGGLE  that toggle's top-left corner, from which its tick box is drawn
#   E2E_DIRECTORY_FIELD  the directory chooser (x y width height), left out of the views' comparisons
#   E2E_AT_DIRECTORY_LIST  the first entry of the directory field's list, below the chooser
#   E2E_AT_LOGO       the logo's top-left corner
#   E2E_AT_PRIMARY_CORNER, E2E_AT_PRIMARY_FAR_CORNER  inside the primary button, 6 and 4 pixels from
#                     its top-left corner and 4 from its bottom-right one
#   E2E_AT_MORE_OPTIONS_CORNER  inside the options button, 4 pixels from its top-left corner
#   E2E_AT_BARE       a spot with no widget: left of the logo, above every control
#   E2E_PROGRESS_BAR  the progress bar as drawn: its first column, its middle row, its width
#   E2E_VIEW_HEIGHT   the window's height in each view of the harness, by the view's name
declare -gA E2E_VIEW_HEIGHT=()
e2e_read_places() {
  local places name x y w h
  places=$(e2e_harness_places) || e2e_fail "the window harness printed no places: $places"
  while read -r name x y w h; do
    case $name in
      window) ;;
      content)
        E2E_CONTENT_AT=("$x" "$y") E2E_TITLE_BAR=$(( y - x ))
        E2E_CONTENT_LESS=($(( E2E_WINDOW_WIDTH - w )) $(( E2E_COLLAPSED_HEIGHT - h ))) ;;
      close) E2E_AT_CLOSE=($(( x + w / 2 - E2E_WINDOW_WIDTH )) $(( y + h / 2 ))) ;;
      logo) E2E_AT_LOGO=("$x" "$y") E2E_AT_BARE=(12 12) ;;
      primary)
        E2E_AT_PRIMARY=($(( x + w / 2 )) $(( y + h / 2 )))
        E2E_AT_PRIMARY_CORNER=($(( x + 6 )) $(( y + 4 ))) E2E_AT_PRIMARY_FAR_CORNER=($(( x + w - 4 )) $(( y + h - 4 ))) ;;
      more-options)
        E2E_AT_MORE_OPTIONS=($(( x + w / 2 )) $(( y + h / 2 ))) E2E_AT_MORE_OPTIONS_CORNER=($(( x + 4 )) $(( y + 4 ))) ;;
      directory-chooser)
        E2E_DIRECTORY_FIELD=("$x" "$y" "$w" "$h") E2E_AT_DIRECTORY_LIST=($(( x + 424 )) $(( y + h + 14 ))) ;;
      browse) E2E_AT_BROWSE=($(( x + w / 2 )) $(( y + h / 2 ))) ;;
      autostart) E2E_AUTOSTART_TOGGLE=("$x" "$y") E2E_AT_AUTOSTART=($(( x + 10 )) $(( y + h / 2 ))) ;;
      progress-bar) E2E_PROGRESS_BAR=("$x" $(( y + h / 2 )) "$w") ;;
      view) E2E_VIEW_HEIGHT[$x]=$y ;;
    esac
  done <<<"$places"
  if [ -z "${E2E_PROGRESS_BAR[*]:-}" ] || [ -z "${E2E_AT_CLOSE[*]:-}" ] || [ -z "${E2E_AT_BROWSE[*]:-}" ] \
    || [ "${E2E_VIEW_HEIGHT[welcome]:-}" != "$E2E_COLLAPSED_HEIGHT" ]; then
    e2e_fail "the window harness printed too few places: $places"
  fi
  echo "the window's places: $(tr '\n' ';' <<<"$places")" >>"${E2E_LOG:-/dev/null}"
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
  xdotool mousemove $(( X + $1 )) $(( Y + E2E_TITLE_BAR + $2 )) click 1
  # Off the button again: a window that opens next in the same place must not find the mouse on
  # one of its buttons.
  xdotool mousemove $(( X + E2E_AT_BARE[0] )) $(( Y + E2E_TITLE_BAR + E2E_AT_BARE[1] ))
}

# The primary button (install, launch, exit) shares one rectangle: kPrimaryButton.
e2e_click_primary() { e2e_click_content "${E2E_AT_PRIMARY[@]}"; }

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
      [ "$attempt" -lt 3 ] || e2e_fail "no reference of the $state view: the window harness's window was not still at ${E2E_WINDOW_WIDTH}x$(e2e_view_height "$state") (sizes seen: $E2E_SIZES_SEEN)"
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

# e2e_view_height <state>: the height of the window in that view, as the harness printed it with
# the places.
e2e_view_height() {
  [ -n "${E2E_VIEW_HEIGHT[$1]:-}" ] || e2e_fail "the window harness printed no height for the $1 view"
  echo "${E2E_VIEW_HEIGHT[$1]}"
}

# e2e_reference_of <state>: one window harness run for references/<state>.png; false if none was
# taken. The window sizes it saw are left in E2E_SIZES_SEEN.
e2e_reference_of() {
  local state=$1 harness reference=$E2E_ARTIFACTS/references X Y WIDTH HEIGHT sizes=""
  e2e_start_harness "$state" "$reference"
  harness=$!
  e2e_wait "$E2E_WINDOW_WAIT" e2e_has_window || e2e_fail "the window harness shows no window for $state"
  rm -f "$reference/$state.png"
  local still=false
  for _ in $(seq 60); do
    sleep 0.3
    e2e_geometry "$(e2e_window)" || continue
    case " $sizes " in *" ${WIDTH}x$HEIGHT "*) ;; *) sizes="$sizes ${WIDTH}x$HEIGHT" ;; esac
    # Only the view's own size: under Wine on a loaded machine the window was once shown for a
    # second at the size it had while its content was fitted in, before its final size; and on a
    # loaded machine a view with the options panel open was once still for a moment before the
    # panel opened.
    [ "${WIDTH}x$HEIGHT" = "$E2E_WINDOW_WIDTH"x"$(e2e_view_height "$state")" ] || continue
    e2e_mouse_rest
    e2e_screen
    # The same size as the last shot too: a window growing into its state is not still.
    if [ -f "$reference/$state.png" ] \
       && [ "$(identify -format '%wx%h' "$reference/$state.png")" = "$(( WIDTH - E2E_CONTENT_LESS[0] ))x$(( HEIGHT - E2E_CONTENT_LESS[1] ))" ] \
       && [ "$(e2e_pixels diff "$E2E_SCREEN" $(( X + E2E_CONTENT_AT[0] )) $(( Y + E2E_CONTENT_AT[1] )) "$reference/$state.png")" -eq 0 ]; then
      still=true
      break
    fi
    convert "$E2E_SCREEN" -crop "$(( WIDTH - E2E_CONTENT_LESS[0] ))x$(( HEIGHT - E2E_CONTENT_LESS[1] ))+$(( X + E2E_CONTENT_AT[0] ))+$(( Y + E2E_CONTENT_AT[1] ))" +repage "$reference/$state.png"
  done
  # On Linux the harness is this very process; under Wine its Windows process, found in this
  # prefix only: other scripts run harnesses of their own meanwhile.
  kill "$harness" 2>/dev/null
  e2e_end_harness
  wait "$harness" 2>/dev/null
  e2e_wait 20 eval '! e2e_has_window' || e2e_fail "the window harness's window stays"
  E2E_SIZES_SEEN=${sizes# }
  $still || { rm -f "$reference/$state.png"; return 1; }
}

# Moves the mouse onto a bare spot of the window's content, off every widget: a widget it was over
# shows its plain colours again (under Wine a move off the window is not noticed).
e2e_mouse_rest() {
  local X Y WIDTH HEIGHT
  e2e_geometry "$(e2e_window)" || return 0
  # Two moves: a pointer already resting there would give the window no move to notice.
  xdotool mousemove $(( X + E2E_AT_BARE[0] - 2 )) $(( Y + E2E_TITLE_BAR + E2E_AT_BARE[1] - 2 )) \
    && xdotool mousemove $(( X + E2E_AT_BARE[0] )) $(( Y + E2E_TITLE_BAR + E2E_AT_BARE[1] ))
}

# How many pixels of the installer's window now differ from the reference of a view; the directory
# field is left out (it shows the directory of each run). A window of another size differs whole.
e2e_view_difference() {
  local reference=$E2E_ARTIFACTS/references/$1.png X Y WIDTH HEIGHT
  e2e_geometry "$(e2e_window)" || { echo 999999; return; }
  [ "$(( WIDTH - E2E_CONTENT_LESS[0] ))x$(( HEIGHT - E2E_CONTENT_LESS[1] ))" = "$(identify -format '%wx%h' "$reference")" ] || { echo 999999; return; }
  e2e_screen
  e2e_pixels diff "$E2E_SCREEN" $(( X + E2E_CONTENT_AT[0] )) $(( Y + E2E_CONTENT_AT[1] )) "$reference" "${E2E_DIRECTORY_FIELD[@]}"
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
  # is polled for. A window manager may keep its own placement of a new window: the box is put in
  # the screen's corner, as seen once, and must go back over the window by itself.
  e2e_wait 10 e2e_alert_centred || e2e_fail "the message box at $E2E_ALERT_PLACE is not centred over the window"
  xdotool windowmove "$(e2e_message_box)" 0 0
  e2e_wait 10 e2e_alert_centred || e2e_fail "the message box put in the screen's corner stays there ($E2E_ALERT_PLACE)"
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

# e2e_field_shot <png>: the directory field's text area (without the browse button at its end).
e2e_field_shot() {
  local X Y WIDTH HEIGHT
  e2e_geometry "$(e2e_window)" || return 1
  e2e_screen
  convert "$E2E_SCREEN" -crop "$(( E2E_DIRECTORY_FIELD[2] - 78 ))x${E2E_DIRECTORY_FIELD[3]}+$(( X + E2E_CONTENT_AT[0] + E2E_DIRECTORY_FIELD[0] ))+$(( Y + E2E_CONTENT_AT[1] + E2E_DIRECTORY_FIELD[1] ))" +repage "$1"
}

# e2e_field_changed <png>: whether the directory field differs from that shot.
e2e_field_changed() {
  local X Y WIDTH HEIGHT
  e2e_geometry "$(e2e_window)" || return 1
  e2e_screen
  [ "$(e2e_pixels diff "$E2E_SCREEN" $(( X + E2E_CONTENT_AT[0] + E2E_DIRECTORY_FIELD[0] )) $(( Y + E2E_CONTENT_AT[1] + E2E_DIRECTORY_FIELD[1] )) "$1")" -gt 0 ]
}

# e2e_folder_dialog_choose <path>: the browse button, then the path typed into the dialog it opens
# (again while the dialog stays after the typing); fails if it never closes.
e2e_folder_dialog_choose() {
  local dialog attempt X Y WIDTH HEIGHT SCREEN
  e2e_click_content "${E2E_AT_BROWSE[@]}" # "浏览"
  # shellcheck disable=SC2016 # expanded by eval at each poll
  e2e_wait "$E2E_WINDOW_WAIT" eval '[ -n "$(e2e_folder_dialog)" ]' || e2e_fail "no folder dialog"
  for attempt in 1 2 3; do
    dialog=$(e2e_folder_dialog)
    # Not found again after a typing that did not close it: it may have closed since.
    [ -n "$dialog" ] || { e2e_folder_dialog_gone "" && return 0; }
    e2e_wait_drawn "$dialog" || break
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool windowactivate --sync "$dialog" 2>/dev/null
    e2e_folder_dialog_accept "$1" "$X" "$Y" "$HEIGHT"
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
  # shellcheck disable=SC2016 # expanded by eval at each poll
  e2e_wait "$E2E_WINDOW_WAIT" eval '[ -n "$(e2e_folder_dialog)" ]' || e2e_fail "no folder dialog"
  dialog=$(e2e_folder_dialog)
  e2e_wait_drawn "$dialog" || e2e_fail "the folder dialog is not drawn"
  e2e_keys ctrl+a # the name the dialog proposes, replaced
  e2e_folder_dialog_type "$1"
  e2e_wait "$E2E_WINDOW_WAIT" e2e_folder_dialog_gone "$dialog" \
    || { e2e_screen; cp "$E2E_SCREEN" "$E2E_ARTIFACTS/folder-dialog-keys.png"; e2e_fail "the folder dialog stays after its keys"; }
}
e2e_folder_dialog() { xdotool search --onlyvisible --name "${E2E_FOLDER_DIALOG:-^选择目录\$}" 2>/dev/null | head -n 1; }

# Clicks the title bar's close button of the installer's window; fails if there is no window.
e2e_click_close() {
  local window X Y WIDTH HEIGHT SCREEN
  window=$(e2e_window)
  [ -n "$window" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $(( X + E2E_WINDOW_WIDTH + E2E_AT_CLOSE[0] )) $(( Y + E2E_AT_CLOSE[1] )) click 1
}
