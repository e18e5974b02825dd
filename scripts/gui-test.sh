#!/usr/bin/env bash
# Runs a test program that opens windows on a private X display (Xvfb with openbox):
#   gui-test.sh linux <program>              natively, in a throw-away home
#   gui-test.sh wine <wine folder> <program> under Wine, in the prefix that draws through X11
set -u
here=$(dirname "$(readlink -f "$0")")
root=$(cd "$here/.." && pwd)
# shellcheck source-path=SCRIPTDIR/../tests/e2e source=lib.sh
. "$root/tests/e2e/lib.sh"
e2e_start_display

case $1 in
  linux)
    "$root/scripts/isolated-run.sh" "$2"
    ;;
  wine)
    E2E_CLEANUP_EXTRA="WINEPREFIX='$2/prefix-gui' wineserver -k 2>/dev/null"
    "$root/scripts/wine-run.sh" --dir "$2" --gui "$3"
    ;;
esac
