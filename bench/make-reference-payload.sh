#!/usr/bin/env bash
# Builds, deterministically, a reference payload shaped like the real product's: 62 files and 3
# folders under the real names, about 183 MiB unpacked, packed by scripts/build-payload.sh into two
# solid blocks (what 7-Zip takes for executables, with the x86 BCJ filter, about 182 MB; the other
# data files about 10 MB), about 40 MiB packed (the second set about 56 MiB). Contents compress
# like the real files: the libraries are x86-64 PE code (Wine's stripped DLLs from Debian), the
# data files ICU data, shared-object data, PNG images, message catalogues and text. The product,
# uninstaller and browser programs are the sample product's own, so an installed reference
# payload runs.
# Usage: make-reference-payload.sh <work folder> <linux|windows> <build tree> [options]
#   --second       the second content set: the same files and sizes, with code and data that
#                  repeat themselves less (GCC's compilers instead of LLVM's code and ICU's data),
#                  packing to about 30 % instead of about 20 %
#   --dlls         the third content set: the libraries filled up with Windows DLLs end to end (all
#                  of Wine's x86-64 DLLs) instead of LLVM's code, as a product whose large block is
#                  mostly DLLs
#   --whole        each solid block packed as one LZMA2 stream (build-payload.sh --whole)
#   --piece SIZE   pieces of this size, not measured (build-payload.sh --piece SIZE)
#   --scale N      multiplies every generated file's size (growth benchmarks)
#   --blocks SIZE  7-Zip's solid block limit instead of one block per kind (packed by 7-Zip
#                  directly, as one stream per block)
# Prints the archive's path.
set -euo pipefail
work=$(realpath -m "$1")
platform=$2
build=$(realpath "$3")
shift 3
scale=1 blocks='' second='' dlls='' whole='' piece=''
while [ $# -gt 0 ]; do
  case $1 in
    --second) second=1 ;;
    --dlls) dlls=1 ;;
    --whole) whole=1 ;;
    --piece) piece=$2; shift ;;
    --scale) scale=$2; shift ;;
    --blocks) blocks=$2; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
root=$(cd "$(dirname "$0")/.." && pwd)
version=1.7.4
suffix=
[ "$platform" = windows ] && suffix=.exe

pool=$work/pool
mkdir -p "$pool"

# Sources, all from named Debian packages so that the same package versions give the same bytes:
# Wine's x86-64 DLLs (libwine), LLVM's code (libllvm14), ICU's data (libicu72), icons
# (adwaita-icon-theme), message catalogues (coreutils) and Python's library (libpython3.11-stdlib);
# for the second set GCC's compilers for Windows and Linux (gcc-mingw-w64-x86-64-posix, g++-12) and
# Clang's library (libclang-cpp14).
sources=(libwine libllvm14 libicu72 adwaita-icon-theme coreutils libpython3.11-stdlib gcc-mingw-w64-x86-64-posix g++-12 libclang-cpp14)
if ! dpkg -s "${sources[@]}" >/dev/null 2>&1; then
  apt-get install -y --no-install-recommends "${sources[@]}" >/dev/null
fi
files_of() { # <package> <name pattern> [minimum size]: the package's regular files, in name order
  dpkg -L "$1" | grep -E "$2" | while IFS= read -r f; do
    if [ -f "$f" ] && [ ! -L "$f" ] && [ "$(stat -c %s "$f")" -ge "${3:-1}" ]; then echo "$f"; fi
  done | LC_ALL=C sort
}
make_pool() { # <name> <command printing the files>: the files end to end, made once
  [ -s "$pool/$1" ] && return
  local list
  list=$("${@:2}")
  : > "$pool/$1.tmp"
  while IFS= read -r file; do cat "$file" >> "$pool/$1.tmp"; done <<< "$list"
  mv "$pool/$1.tmp" "$pool/$1"
}
# Wine's DLLs, stripped. The code list keeps one DLL of each family (d3dx9_24 ... d3dx9_43 are
# near copies, which a solid archive would fold away) among those that compress like shipped
# code (xz -0 to a quarter or more; many of Wine's are mostly tables and pack to a tenth).
if [ ! -d "$pool/pe" ]; then
  mkdir -p "$pool/pe.tmp"
  for dll in $(files_of libwine '/x86_64-windows/[^/]*\.dll$'); do
    x86_64-w64-mingw32-strip -o "$pool/pe.tmp/$(basename "$dll")" "$dll" 2>/dev/null || true
  done
  mv "$pool/pe.tmp" "$pool/pe"
fi
if [ ! -s "$pool/code.list" ]; then
  declare -A family
  for dll in $(cd "$pool/pe" && find . -name '*.dll' -size +64k | LC_ALL=C sort); do
    dll=${dll#./}
    size=$(stat -c %s "$pool/pe/$dll")
    packed=$(xz -0 -T1 < "$pool/pe/$dll" | wc -c)
    [ $(( packed * 4 )) -ge "$size" ] || continue
    key=$(echo "${dll%.dll}" | tr -d '0-9_')
    if [ -z "${family[$key]:-}" ] || [ "$size" -gt "$(stat -c %s "$pool/pe/${family[$key]}")" ]; then
      family[$key]=$dll
    fi
  done
  for dll in "${family[@]}"; do echo "$pool/pe/$dll"; done | LC_ALL=C sort > "$pool/code.list.tmp"
  mv "$pool/code.list.tmp" "$pool/code.list"
fi
mapfile -t code < "$pool/code.list"
mapfile -t small < <(find "$pool/pe" -name '*.dll' -size -24k | LC_ALL=C sort)
make_pool llvm files_of libllvm14 '/libLLVM-14\.so\.1$'
make_pool icu files_of libicu72 '/libicudata\.so'
# GCC's code packs to about a quarter; already compressed stretches among it (PNG icons, and 8 MiB
# of gzip's output, as programs embed such resources) bring the second set to about 30 %.
second_code() { files_of gcc-mingw-w64-x86-64-posix '/(cc1|lto1)$'; files_of adwaita-icon-theme '\.png$'; }
make_pool gcc-icons second_code
if [ ! -s "$pool/gcc-packed" ]; then
  gzip -n -9 < "$(files_of libclang-cpp14 '/libclang-cpp\.so\.14$')" > "$pool/gcc-packed.gz"
  truncate -s 8M "$pool/gcc-packed.gz"
  cat "$pool/gcc-icons" "$pool/gcc-packed.gz" > "$pool/gcc-packed.tmp"
  rm "$pool/gcc-packed.gz"
  mv "$pool/gcc-packed.tmp" "$pool/gcc-packed"
fi
make_pool gcc2 files_of g++-12 '/cc1plus$'
all_dlls() { find "$pool/pe" -name '*.dll' | LC_ALL=C sort; }
make_pool dlls all_dlls
make_pool images files_of adwaita-icon-theme '\.png$'
make_pool catalogues files_of coreutils '\.mo$'
make_pool text files_of libpython3.11-stdlib '\.py$' 4096

# take <pool> <offset> <size> <file>: size bytes of the pool from the offset, wrapping around.
take() {
  local source=$pool/$1 offset=$2 size=$3 out=$4 length
  length=$(stat -c %s "$source")
  offset=$(( offset % length ))
  mkdir -p "$(dirname "$out")"
  : > "$out"
  while [ "$size" -gt 0 ]; do
    local chunk=$(( length - offset < size ? length - offset : size ))
    dd if="$source" bs=1M iflag=skip_bytes,count_bytes skip="$offset" count="$chunk" status=none >> "$out"
    size=$(( size - chunk )) offset=0
  done
}
# mixed <offset> <size> <file>: resource packs, half images (already compressed), half text.
mixed() {
  local half=$(( $2 / 2 ))
  take images "$1" "$half" "$3.a"
  take text "$1" $(( $2 - half )) "$3.b"
  cat "$3.a" "$3.b" > "$3"
  rm -f "$3.a" "$3.b"
}

# The code the libraries are filled up with, and what stands for the ICU data.
code_pool=llvm data_pool=icu
[ -n "$second" ] && code_pool=gcc-packed data_pool=gcc2
[ -n "$dlls" ] && code_pool=dlls
name=$platform${second:+-second}${dlls:+-dlls}-x$scale${blocks:+-$blocks}${whole:+-whole}${piece:+-p$piece}
stage=$work/stage-$name
archive=$work/reference-$name.7z
# Made already, since this script and the programs last changed.
fresh=1
for input in "$0" "$root/scripts/build-payload.sh" "$build/bin/tarnwick$suffix" "$build/bin/uninstall$suffix" "$build/bin/tarnwickbrowser$suffix"; do
  [ "$archive" -nt "$input" ] || fresh=
done
if [ -n "$fresh" ]; then
  echo "$archive"
  exit 0
fi
rm -rf "$stage"
v=$stage/$version
mkdir -p "$v/locales" "$v/swiftshader"

sized() { echo $(( $1 * scale )); }

# The executables block: 171,357,048 bytes at scale 1 with the sample programs.
cp "$build/bin/tarnwick$suffix" "$stage/tarnwick$suffix"
cp "$build/bin/uninstall$suffix" "$stage/uninstall$suffix"
cp "$build/bin/tarnwickbrowser$suffix" "$v/tarnwickbrowser$suffix"
programs=$(( $(stat -c %s "$stage/tarnwick$suffix") + $(stat -c %s "$stage/uninstall$suffix") + $(stat -c %s "$v/tarnwickbrowser$suffix") ))
# Each library is whole DLLs of the code list end to end, the last one cut, so that it starts
# with a PE header as a real one does (the packer picks the BCJ filter by content).
next=0
llvm=0
library() { # <path> <size at scale 1>
  local out=$v/$1 size have
  size=$(sized "$2")
  mkdir -p "$(dirname "$out")"
  : > "$out"
  have=0
  while [ "$have" -lt "$size" ] && [ "$next" -lt "${#code[@]}" ]; do
    cat "${code[next]}" >> "$out"
    next=$(( next + 1 ))
    have=$(stat -c %s "$out")
  done
  if [ "$have" -lt "$size" ]; then
    take "$code_pool" "$llvm" $(( size - have )) "$out.rest"
    cat "$out.rest" >> "$out"
    rm "$out.rest"
    llvm=$(( llvm + size - have ))
  fi
  truncate -s "$size" "$out"
}
library chrome_elf.dll 1254400
library d3dcompiler_47.dll 4916728
library libEGL.dll 466944
library libGLESv2.dll 7531520
library swiftshader/libEGL.dll 364032
library swiftshader/libGLESv2.dll 3357696
library vk_swiftshader.dll 5103616
library vulkan-1.dll 1001472
library msvcp140.dll 575568
library ucrtbase.dll 1181696
library vcruntime140.dll 119888
forwarders=(console-l1-1-0 datetime-l1-1-0 debug-l1-1-0 errorhandling-l1-1-0 file-l1-1-0 file-l1-2-0 handle-l1-1-0
  heap-l1-1-0 interlocked-l1-1-0 libraryloader-l1-1-0 localization-l1-2-0 memory-l1-1-0 processenvironment-l1-1-0
  processthreads-l1-1-0 processthreads-l1-1-1 profile-l1-1-0 rtlsupport-l1-1-0 string-l1-1-0 synch-l1-1-0 synch-l1-2-0
  sysinfo-l1-1-0 timezone-l1-1-0 util-l1-1-0)
crt=(conio-l1-1-0 convert-l1-1-0 environment-l1-1-0 filesystem-l1-1-0 heap-l1-1-0 locale-l1-1-0 math-l1-1-0
  multibyte-l1-1-0 process-l1-1-0 runtime-l1-1-0 stdio-l1-1-0 string-l1-1-0 time-l1-1-0 utility-l1-1-0)
forward=0
for name in "${forwarders[@]/#/core-}" "${crt[@]/#/crt-}"; do
  cp "${small[forward % ${#small[@]}]}" "$v/api-ms-win-$name.dll"
  forward=$(( forward + 1 ))
done
used=$(du -cb "$v"/*.dll "$v"/swiftshader/*.dll | tail -n 1 | cut -f1)
library libcef.dll $(( (171357048 * scale - used - programs) / scale ))

# The data block: 20,563,701 bytes at scale 1.
# Each pool is read from its start onward, so no two files share bytes.
take "$data_pool" 0 "$(sized 10468208)" "$v/icudtl.dat"
take "$code_pool" 101000000 "$(sized 318124)" "$v/snapshot_blob.bin"
take "$code_pool" 102000000 "$(sized 641888)" "$v/v8_context_snapshot.bin"
mixed 0 "$(sized 6193216)" "$v/resources.pak"
mixed "$(sized 3096608)" "$(sized 712745)" "$v/chrome_100_percent.pak"
mixed "$(sized 3452981)" "$(sized 1107914)" "$v/chrome_200_percent.pak"
take catalogues 0 "$(sized 421877)" "$v/locales/en-US.pak"
take catalogues "$(sized 421877)" "$(sized 349612)" "$v/locales/zh-CN.pak"
take catalogues "$(sized 771489)" "$(sized 349904)" "$v/locales/zh-TW.pak"
printf '{\n  "file_format_version": "1.0.0",\n  "ICD": { "library_path": ".\\\\vk_swiftshader.dll", "api_version": "1.0.5" }\n}\n' > "$v/vk_swiftshader_icd.json"

files=$(find "$stage" -type f | wc -l)
folders=$(find "$stage" -mindepth 1 -type d | wc -l)
# shellcheck disable=SC2015 # fails unless both counts hold
[ "$files" -eq 62 ] && [ "$folders" -eq 3 ] || { echo "the reference tree has $files files and $folders folders" >&2; exit 1; }

if [ -n "$blocks" ]; then
  rm -f "$archive"
  (cd "$stage" && 7zz a -t7z -m0=LZMA2 -md=16m -ms="$blocks" -mf=on -bd -bso0 -bsp0 "$archive" . >/dev/null)
else
  "$root/scripts/build-payload.sh" ${whole:+--whole} ${piece:+--piece "$piece"} "$stage" "$archive"
fi
echo "$archive"
