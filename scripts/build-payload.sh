#!/usr/bin/env bash
# Packs a product folder into the installer's payload: a 7z archive, LZMA2 with a 16 MiB
# dictionary, solid, with the x86 BCJ filter on executables (which puts them in a solid block of
# their own). Entry names are relative to the folder, with "/" separators.
# The same folder gives the same bytes on any machine: 7-Zip orders the entries by name itself;
# the archive keeps no file times or attributes (the installer uses neither); every file's content
# decides whether it is an executable for the filter (-myx=9: left to names and permission bits,
# 7-Zip sometimes looked at a program without an extension and sometimes not); and it is encoded
# with a fixed thread count (the LZMA2 encoder splits its stream by the count it is given).
# Usage: build-payload.sh <product folder> <archive.7z>   (TW_PACK_PROGRESS=1 shows 7-Zip's progress)
set -euo pipefail
folder=$1
archive=$(realpath -m "$2")
mkdir -p "$(dirname "$archive")"
rm -f "$archive"
cd "$folder"
progress=(-bd -bsp0)
[ "${TW_PACK_PROGRESS:-0}" = 1 ] && progress=(-bsp1)
7zz a -t7z -m0=LZMA2 -md=16m -ms=on -mf=on -mtm=off -mtc=off -mta=off -mtr=off -myx=9 -mmt=2 \
  "${progress[@]}" -bso0 "$archive" .
