#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix (created on first use, kept in the given
# folder, normally inside the build tree), headless through Wine's null graphics driver, with HOME
# pointed at a scratch folder so Wine writes nothing into the real home.
# With --gui the prefix is a second one that draws on $DISPLAY through Wine's X11 driver.
# Usage: wine-run.sh [--dir <folder>] [--gui] program.exe [arguments...]
set -u
dir=$PWD/wine
gui=
if [ "${1:-}" = --dir ]; then dir=$2; shift 2; fi
if [ "${1:-}" = --gui ]; then gui=1; shift; fi
mkdir -p "$dir/home"
# TW_WINE_DLL_OVERRIDES adds overrides of a test's own (entries as in WINEDLLOVERRIDES).
export WINEPREFIX=$dir/prefix${gui:+-gui} HOME=$dir/home WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=${TW_WINE_DLL_OVERRIDES:+;$TW_WINE_DLL_OVERRIDES}"
export WINEARCH=win64
[ -n "$gui" ] || unset DISPLAY WAYLAND_DISPLAY

(
  flock 9
  if [ ! -f "$WINEPREFIX/.tw-ready-2" ]; then
    rm -rf "$WINEPREFIX"
    wine wineboot -i >/dev/null 2>&1
    if [ -n "$gui" ]; then
      # Windows' Chinese interface fonts are not part of Wine: draw them (and the dialog font of
      # the message boxes) with the installed CJK font.
      for face in "Microsoft YaHei UI" "Microsoft YaHei" "Microsoft Yahei" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2"; do
        wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
      done
    else
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    fi
    wineserver -w
    touch "$WINEPREFIX/.tw-ready-2"
  fi
  # Keep one server alive between the many short test programs instead of starting one for
  # each. Wine's own background processes are started here, away from the caller's output:
  # otherwise they would hold it open until the server ends.
  if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$dir/.prefix-lock${gui:+-gui}"

exec wine "$@"
