# shellcheck shell=bash
# Shared by the end-to-end scripts, which source this file only: a private X display with a window
# manager (display.sh); finding and clicking the installer's window and reading its views from the
# screen (window.sh); the steps both platforms take (checks.sh) and the kill loop (killloop.sh);
# starting programs as the test user (host-linux.sh) or under Wine (host-wine.sh), reading the
# records and links. The two host files define the same functions; one of them is sourced once the
# script has said its platform. A script sets build (its build tree) and calls e2e_platform, which
# sets up the platform's side (e2e_linux_home or e2e_wine): exe ("" or ".exe"), the log and the
# platform's waits; a script that shows the window on its own calls e2e_window_script instead.
#
# Globals set here: E2E_ROOT (the checkout); by e2e_platform platform, tree, probe (Linux),
# E2E_LOG, E2E_CLEANUP_EXTRA; by e2e_window_script tree, work.
# Globals read here: build (the script's), wine_dir (set by e2e_wine).

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

e2e_fail() { echo "FAIL: $*" >&2; exit 1; }
e2e_step() { echo "== $* ($SECONDS s)"; }
# e2e_skip <case> <reason>: a part of the walk that cannot run here, recorded as a test program
# records a skipped case, so that the test run lists it with the others.
e2e_skip() {
  printf '%s: Skipped\n%s\n[  SKIPPED ] %s (0 ms)\n' "$(basename "$0")" "$2" "$(basename "$0" .sh).$1"
}

# shellcheck source=display.sh
. "$E2E_ROOT/tests/e2e/display.sh" || exit 1
# shellcheck source=window.sh
. "$E2E_ROOT/tests/e2e/window.sh" || exit 1
# shellcheck source=checks.sh
. "$E2E_ROOT/tests/e2e/checks.sh" || exit 1
# shellcheck source=killloop.sh
. "$E2E_ROOT/tests/e2e/killloop.sh" || exit 1

# e2e_host <linux|wine>: the functions that differ by platform, from host-linux.sh or
# host-wine.sh. Called once, by e2e_platform or e2e_window_script: from then on every shared
# function takes that platform's way without asking which it is.
e2e_host() {
  case $1 in
    linux)
      # shellcheck source=host-linux.sh
      . "$E2E_ROOT/tests/e2e/host-linux.sh" || e2e_fail "the Linux host's functions could not be read"
      ;;
    wine)
      # shellcheck source=host-wine.sh
      . "$E2E_ROOT/tests/e2e/host-wine.sh" || e2e_fail "the Wine host's functions could not be read"
      ;;
    *) e2e_fail "unknown host $1" ;;
  esac
}

# e2e_platform <linux|win> <name> [<wine folder>]: the scratch home (Linux) or the build tree's
# drawing Wine prefix (in <wine folder> of the build tree, "wine" if none) for the script called
# name; its programs' log is kept as build/e2e-<name>-<platform>.log.
# Sets tree (linux or windows) and, on Linux, probe (install_probe, copied for the user).
e2e_platform() {
  platform=$1
  if [ "$platform" = win ]; then
    e2e_host wine
    tree=windows
    e2e_wine "$build/${3:-wine}"
    E2E_LOG=$build/e2e-$2-windows.log
    : >"$E2E_LOG"
    E2E_CLEANUP_EXTRA='e2e_wine_stop; e2e_remove_small_volume'
  elif [ "$platform" = linux ]; then
    e2e_host linux
    tree=linux
    e2e_linux_home "tw-$2"
    # The probe runs from the home: the build tree may lie where the test user cannot reach it.
    probe=$(e2e_user_copy "$build/bin/install_probe")
    E2E_CLEANUP_EXTRA="e2e_remove_small_volume; e2e_linux_cleanup e2e-$2-linux.log"
  else
    e2e_fail "unknown platform $platform"
  fi
}

# e2e_window_script <linux|win> <name>: the set-up of a script that shows the window on its own:
# tree (linux or windows), the artefacts in <tree>/<name>, and work, a scratch folder; on Linux with
# the home and XDG folders e2e_linux_harness runs the window harness in. Under Wine the script then
# calls e2e_wine with a prefix of its own.
e2e_window_script() {
  tree=linux
  [ "$1" = win ] && tree=windows
  if [ "$1" = win ]; then e2e_host wine; else e2e_host linux; fi
  e2e_artifacts "$tree/$2"
  work=$(mktemp -d "/tmp/tw-$2.XXXXXX")
  if [ "$1" != win ]; then
    mkdir -p "$work/home" "$work/data" "$work/config" "$work/runtime" "$work/tmp"
    chmod 700 "$work/runtime"
  fi
}

# Whether the script runs under Wine (e2e_wine has set up its prefix). The shared functions do not
# ask: the host file sourced for the platform answers for them. For a walk's own steps that one
# platform alone takes.
e2e_on_wine() { [ -n "${wine_dir:-}" ]; }
