#!/usr/bin/env bash
# Sets up the machine, builds both builds and starts the installer of the native Linux build with
# its embedded sample product (on the current display, or on a private Xvfb display when there is
# none). The Windows installer is build/windows/bin/installer.exe.
# Usage: run.sh [installer arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" linux windows

installer=$root/build/linux/bin/installer
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$installer" "$@"
fi
exec "$installer" "$@"
