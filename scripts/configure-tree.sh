#!/usr/bin/env bash
# Configures a build tree with the given CMake options when it is new or its options changed since
# it was last configured; otherwise leaves it (a build regenerates itself when a CMake file
# changes).
# Usage: configure-tree.sh <build folder> [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
options=$(printf '%s\n' "$@")
if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$dir/.tw-options" 2>/dev/null)" != "$options" ]; then
  rm -f "$dir/.tw-options"
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  printf '%s' "$options" >"$dir/.tw-options"
fi
