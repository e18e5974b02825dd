#!/usr/bin/env bash
# Runs one test program inside a throw-away HOME, XDG folders and temporary folder, so that no
# test reads or writes the developer's own home, and with a staging root for the system-wide
# folders (/opt, /var/lib/Brannock, /etc/xdg/autostart) that a root run would otherwise write.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tw-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/tmp" "$scratch/runtime" "$scratch/system"
chmod 700 "$scratch/runtime"
export HOME=$scratch/home XDG_DATA_HOME=$scratch/data XDG_CONFIG_HOME=$scratch/config \
       XDG_CACHE_HOME=$scratch/cache XDG_RUNTIME_DIR=$scratch/runtime TMPDIR=$scratch/tmp \
       TW_SYSTEM_ROOT=$scratch/system
"$@"
