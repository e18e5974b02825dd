#!/usr/bin/env bash
# Sets up the machine, builds both builds and starts the installer of the native Linux build
# (on the current display, or on a private Xvfb display when there is none).
# Usage: run.sh [installer arguments...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" linux windows

installer=$root/build/linux/bin/installer
if [ ! -x "$installer" ]; then
  echo "Built: the foundation library, the framework library and the tests of both builds"
  echo "(build/linux, build/windows). The installer program is not part of the tree yet."
  exit 0
fi

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$installer" "$@"
fi
exec "$installer" "$@"
