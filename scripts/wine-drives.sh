#!/usr/bin/env bash
# Runs a test program under Wine (scripts/wine-run.sh, the build tree's prefix) with two volumes of
# its own mapped as drives of the prefix: a 128 KiB memory file system as S: (TW_SMALL_DRIVE) and
# a read-only one holding "Tarnwick\old.txt" as R: (TW_READONLY_DRIVE). Mounting needs root;
# without it the program runs without the drives and skips what needs them. The mappings and the
# mounts are removed when the program ends, whatever its result.
# Usage: wine-drives.sh <wine folder> program.exe [arguments...]
set -u
dir=$1; shift
here=$(dirname "$(readlink -f "$0")")
root=$(cd "$here/.." && pwd)
volumes=$dir/volumes-$$
dosdevices=$dir/prefix/dosdevices

cleanup() {
  rm -f "$dosdevices/s:" "$dosdevices/r:"
  for volume in small readonly; do
    mountpoint -q "$volumes/$volume" && { umount "$volumes/$volume" 2>/dev/null || umount -l "$volumes/$volume"; }
  done
  rm -rf "$volumes"
}

if [ "$(id -u)" -eq 0 ]; then
  # The prefix and its dosdevices folder exist once wine-run.sh has run in it.
  [ -d "$dosdevices" ] || "$root/scripts/wine-run.sh" --dir "$dir" cmd /c exit >/dev/null 2>&1
  trap cleanup EXIT
  trap 'exit 130' INT TERM
  mkdir -p "$volumes/small" "$volumes/readonly"
  if mount -t tmpfs -o size=128k tw-test "$volumes/small" \
     && mount -t tmpfs -o size=1m tw-test "$volumes/readonly" \
     && mkdir "$volumes/readonly/Tarnwick" && printf kept > "$volumes/readonly/Tarnwick/old.txt" \
     && mount -o remount,ro "$volumes/readonly" \
     && ln -sfn "$volumes/small" "$dosdevices/s:" && ln -sfn "$volumes/readonly" "$dosdevices/r:"; then
    export TW_SMALL_DRIVE=S: TW_READONLY_DRIVE=R:
  else
    echo "wine-drives: the volumes cannot be mounted; running without them" >&2
  fi
fi

"$root/scripts/wine-run.sh" --dir "$dir" "$@"
