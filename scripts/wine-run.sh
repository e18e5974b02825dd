#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix (created on first use, kept in the given
# folder, normally inside the build tree), headless through Wine's null graphics driver, with HOME
# pointed at a scratch folder so Wine writes nothing into the real home.
# Usage: wine-run.sh [--dir <folder>] program.exe [arguments...]
set -u
dir=$PWD/wine
if [ "${1:-}" = --dir ]; then dir=$2; shift 2; fi
mkdir -p "$dir/home"
export WINEPREFIX=$dir/prefix HOME=$dir/home WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY

(
  flock 9
  if [ ! -f "$WINEPREFIX/.tw-ready" ]; then
    rm -rf "$WINEPREFIX"
    wine wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.tw-ready"
  fi
  # Keep one server alive between the many short test programs instead of starting one for
  # each. Wine's own background processes are started here, away from the caller's output:
  # otherwise they would hold it open until the server ends.
  if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$dir/.prefix-lock"

exec wine "$@"
