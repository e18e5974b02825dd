#!/usr/bin/env bash
# Configures and builds the build trees under build/: linux (native), windows (mingw-w64 cross
# build), tsan (the tests of the program's threads under ThreadSanitizer: the foundation library's,
# the extraction's decoder threads, the install jobs on the worker, the controller and its window)
# and fuzz (the extraction fuzz target, built with clang; only on request).
# Usage: build.sh [linux] [windows] [tsan] [fuzz]   (default: the first three)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(linux windows tsan)
jobs=$(nproc)

# The ThreadSanitizer tree's test programs (scripts/test.sh runs them).
tsan_targets="twthread_test twmessageloop_test twlock_test twlog_test extraction_test solidblockdecoder_test installer_test messagethread_test maincontentcomponent_test"

# configure <tree> [--target "<name>..."] [cmake options]: configures the tree when it is new or
# its options changed, then builds it.
configure() {
  local tree=$1; shift
  local dir=$root/build/$tree target=()
  if [ "${1:-}" = --target ]; then read -r -a target <<<"$2"; target=(--target "${target[@]}"); shift 2; fi
  "$root/scripts/configure-tree.sh" "$dir" "$@"
  cmake --build "$dir" -j "$jobs" "${target[@]}"
}

# The trees the tests run from compile the program with a release's options and full symbols, so
# that a release built after them (scripts/package.sh) finds their objects in ccache; the
# ThreadSanitizer tree keeps line tables only. The Windows tree links its programs without them.
for tree in "${trees[@]}"; do
  echo "== building $tree ($SECONDS s)"
  case $tree in
    linux)   configure linux -DTW_DEBUG_INFO=full ;;
    windows) configure windows -DTW_DEBUG_INFO=full -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
               -DTW_LINK_SYMBOLS=OFF ;;
    tsan)    configure tsan --target "$tsan_targets" -DTW_SANITIZE=thread -DTW_DEBUG_INFO=lines ;;
    fuzz)    configure fuzz --target extraction_fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTW_FUZZ=ON ;;
    *) echo "unknown build tree: $tree" >&2; exit 2 ;;
  esac
done
