#!/usr/bin/env bash
# Packs a product folder into the installer's payload: a 7z archive, LZMA2 with a 16 MiB
# dictionary, solid, with the x86 BCJ filter on executables (which puts them in a solid block of
# their own). Entry names are relative to the folder, with "/" separators.
# Usage: build-payload.sh <product folder> <archive.7z>
set -euo pipefail
folder=$1
archive=$(realpath -m "$2")
mkdir -p "$(dirname "$archive")"
rm -f "$archive"
cd "$folder"
7zz a -t7z -m0=LZMA2 -md=16m -ms=on -mf=on -bd -bso0 -bsp0 "$archive" . >/dev/null
