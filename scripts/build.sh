#!/usr/bin/env bash
# Configures and builds the build trees under build/: linux (native), windows (mingw-w64 cross
# build) and tsan (the foundation library and its tests under ThreadSanitizer).
# Usage: build.sh [linux] [windows] [tsan]   (default: all three)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(linux windows tsan)
jobs=$(nproc)

configure() {
  local tree=$1; shift
  local dir=$root/build/$tree
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$jobs"
}

for tree in "${trees[@]}"; do
  echo "== building $tree"
  case $tree in
    linux)   configure linux ;;
    windows) configure windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" ;;
    tsan)    configure tsan -DTW_FOUNDATION_ONLY=ON -DTW_SANITIZE=thread ;;
    *) echo "unknown build tree: $tree" >&2; exit 2 ;;
  esac
done
