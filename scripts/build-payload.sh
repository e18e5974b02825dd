#!/usr/bin/env bash
# Packs a product folder into the installer's payload: a 7z archive, LZMA2, solid, with the x86 BCJ
# filter on executables (which puts them in a solid block of their own). Entry names are relative
# to the folder, with "/" separators.
# Each solid block's LZMA2 stream is cut into pieces of input that the encoder starts afresh
# (dictionary and state), with a dictionary of the piece's size, so that the installer decodes a
# block's next pieces on other cores while it writes the first; the archive stays an ordinary one,
# which any 7z reader unpacks. Smaller pieces decode on more cores at once in the installer's
# fixed window memory (six of 16 MiB, four of 24 MiB) but pack larger, by an amount that depends
# on the content (on the benchmark's payloads 16 MiB pieces packed 1 % to 2.9 % larger than one
# stream with 7-Zip's 16 MiB dictionary, 24 MiB ones 0.7 % to 1.2 %). So the size is chosen by
# measurement: the folder is packed as one stream per block, then in pieces of 16 MiB, and of
# 24 MiB if those come out more than 2 % larger than the one stream; 24 MiB pieces are taken in
# any case. --whole packs each block as one stream (16 MiB dictionary), which decodes on one
# core; --piece SIZE takes the size given.
# The same folder gives the same bytes on any machine: 7-Zip orders the entries by name itself;
# the archive keeps no file times or attributes (the installer uses neither); every file's content
# decides whether it is an executable for the filter (-myx=9: left to names and permission bits,
# 7-Zip sometimes looked at a program without an extension and sometimes not); and it is encoded
# with a fixed thread count (a whole stream is split by the count the encoder is given).
# Usage: build-payload.sh [--whole | --piece SIZE] <product folder> <archive.7z>
#   SIZE as 7-Zip takes it (16m, 1m, ...); TW_PACK_PROGRESS=1 shows 7-Zip's progress.
set -euo pipefail
method=
case ${1:-} in
  --whole) method=LZMA2:d=16m; shift ;;
  --piece) method=LZMA2:d=16m:c=$2; shift 2 ;;
esac
[ $# -eq 2 ] || { echo "usage: $0 [--whole | --piece SIZE] <product folder> <archive.7z>" >&2; exit 2; }
folder=$1
archive=$(realpath -m "$2")
mkdir -p "$(dirname "$archive")"
rm -f "$archive"
cd "$folder"
progress=(-bd -bsp0)
[ "${TW_PACK_PROGRESS:-0}" = 1 ] && progress=(-bsp1)
# pack <method> <archive>
pack() {
  rm -f "$2"
  7zz a -t7z -m0="$1" -ms=on -mf=on -mtm=off -mtc=off -mta=off -mtr=off -myx=9 -mmt=2 \
    "${progress[@]}" -bso0 "$2" .
}
if [ -n "$method" ]; then
  pack "$method" "$archive"
  exit 0
fi
whole=$archive.whole.part
trap 'rm -f "$whole"' EXIT
pack LZMA2:d=16m "$whole"
for size in 16m 24m; do
  pack "LZMA2:d=$size:c=$size" "$archive"
  [ $(($(stat -c %s "$archive") * 100)) -le $(($(stat -c %s "$whole") * 102)) ] && break
done
