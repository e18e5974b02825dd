#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix (created on first use, kept in the given
# folder, normally inside the build tree), headless through Wine's null graphics driver, with HOME
# pointed at a scratch folder so Wine writes nothing into the real home.
# With --gui the prefix is a second one that draws on $DISPLAY through Wine's X11 driver.
# A new prefix is a copy of one booted prefix kept for the machine's Wine version
# (TW_WINE_TEMPLATE, default build/wine-template): booting takes far longer than copying.
# Usage: wine-run.sh [--dir <folder>] [--gui] program.exe [arguments...]
set -u
root=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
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

fail() { echo "wine-run: $*" >&2; exit 1; }

# The booted prefix every new one is copied from, made once per Wine version. A boot that did not
# finish or whose registry was not written leaves no template, and the run fails.
template=${TW_WINE_TEMPLATE:-$root/build/wine-template}
template_stamp=$template/ready-$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n' _)
make_template() {
  [ -f "$template_stamp" ] && return 0
  rm -rf "$template"
  mkdir -p "$template/home"
  (
    # shellcheck disable=SC2030 # the template's own prefix and home, for its boot alone
    export WINEPREFIX=$template/prefix HOME=$template/home
    unset DISPLAY WAYLAND_DISPLAY
    wine wineboot -i >"$template/boot.log" 2>&1 || fail "wineboot failed: $(tail -n 5 "$template/boot.log")"
    wineserver -w
    grep -q '^\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\]' "$template/prefix/system.reg" \
      && [ -d "$template/prefix/drive_c/windows/system32" ] \
      || fail "the booted prefix in $template has no system registry or system folder"
  ) || exit 1
  touch "$template_stamp"
}

# reg_add <key> <value> <data>: writes a value and reads it back.
# shellcheck disable=SC2031 # the script's own WINEPREFIX: the template's boot changes it in its subshell only
reg_add() {
  # shellcheck disable=SC2015 # fails unless the value is written and reads back
  wine reg add "$1" /v "$2" /d "$3" /f >/dev/null 2>&1 \
    && wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | grep -qF -- "$3" \
    || fail "cannot write $1\\$2 in $WINEPREFIX"
}

# shellcheck disable=SC2031 # the script's own WINEPREFIX and HOME: the template's boot changes them in its subshell only
(
  flock 9
  if [ ! -f "$WINEPREFIX/.tw-ready-3" ]; then
    (flock 8; make_template) 8>"${template%/}.lock" || exit 1
    rm -rf "$WINEPREFIX"
    cp -a "$template/prefix" "$WINEPREFIX" || fail "cannot copy the prefix template"
    # The boot linked the user's Desktop, Documents and the like to the template's home: each
    # prefix gets its own, as a boot of its own would have made it.
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
      [ -L "$link" ] || continue
      target=$(readlink "$link")
      case $target in
        "$template/home"|"$template/home/"*) ln -sfn "$HOME${target#"$template/home"}" "$link" ;;
      esac
    done
    if [ -n "$gui" ]; then
      # Windows' Chinese interface fonts are not part of Wine: draw them (and the dialog font of
      # the message boxes) with the installed CJK font.
      for face in "Microsoft YaHei UI" "Microsoft YaHei" "Microsoft Yahei" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2"; do
        reg_add 'HKCU\Software\Wine\Fonts\Replacements' "$face" "WenQuanYi Micro Hei"
      done
    else
      reg_add 'HKCU\Software\Wine\Drivers' Graphics null
    fi
    wineserver -w
    touch "$WINEPREFIX/.tw-ready-3"
  fi
  # Keep one server alive between the many short test programs instead of starting one for
  # each. Wine's own background processes are started here, away from the caller's output:
  # otherwise they would hold it open until the server ends.
  if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$dir/.prefix-lock${gui:+-gui}" || exit 1

exec wine "$@"
