#!/usr/bin/env bash
# Lays out the sample product in a folder the way the payload holds it: the product program and
# the uninstaller at the top, the version folder with the browser program, its runtime files and
# the locales and swiftshader folders.
# Usage: assemble.sh <folder> <version> <tarnwick> <uninstall> <tarnwickbrowser>
set -euo pipefail
folder=$1 version=$2 product=$3 uninstaller=$4 browser=$5
suffix=
case $product in *.exe) suffix=.exe ;; esac

rm -rf "$folder"
mkdir -p "$folder/$version/locales" "$folder/$version/swiftshader"
cp "$product" "$folder/tarnwick$suffix"
cp "$uninstaller" "$folder/uninstall$suffix"
cp "$browser" "$folder/$version/tarnwickbrowser$suffix"

# Stand-ins for the browser runtime: small files under the runtime's names.
runtime=(libcef.dll chrome_elf.dll icudtl.dat resources.pak chrome_100_percent.pak chrome_200_percent.pak
         snapshot_blob.bin v8_context_snapshot.bin d3dcompiler_47.dll libEGL.dll libGLESv2.dll
         msvcp140.dll ucrtbase.dll vcruntime140.dll api-ms-win-core-file-l1-2-0.dll api-ms-win-crt-runtime-l1-1-0.dll
         locales/en-US.pak locales/zh-CN.pak locales/zh-TW.pak swiftshader/libEGL.dll swiftshader/libGLESv2.dll)
for name in "${runtime[@]}"; do
  printf 'Sample product %s: stand-in for %s\n' "$version" "$name" > "$folder/$version/$name"
done
