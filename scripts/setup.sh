#!/usr/bin/env bash
# Prepares this machine for building and testing both builds. Idempotent: every step checks
# whether it is already done. Installs Debian packages, fetches the LZMA SDK, libpng and
# libjpeg-turbo sources from Debian's source packages into .cache/, and cross-builds the two
# image libraries as static mingw libraries (JUCE's image loaders need them on Windows).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cache=$root/.cache
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive

packages=(
  # native build
  build-essential cmake ninja-build ccache pkg-config dpkg-dev git
  # Windows cross build
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  # JUCE modules and what they link against on Linux
  juce-modules-source juce-modules-source-data
  libfreetype-dev libfontconfig-dev libpng-dev libjpeg-dev zlib1g-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxrender-dev
  # tests
  googletest libgtest-dev libsqlite3-dev sqlite3
  wine wine64 xvfb xauth openbox xsettingsd xdotool imagemagick x11-utils
  fonts-wqy-microhei fontconfig python3-fonttools
  # the checks of every shell script and of the C++ files' formatting (scripts/test.sh)
  shellcheck clang-format
  # payload packing and the extraction speed reference; the artwork script
  7zip python3 python3-pil fonts-dejavu-core
  # the extraction fuzz target: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-dev
  # releases: Authenticode signing, the package manager's manifests, and the checks of a release
  # (its version block, its desktop entries, the manifests against their schemas, the throw-away
  # certificates of the tests)
  osslsigncode openssl python3-yaml python3-pefile python3-jsonschema desktop-file-utils
)

have_all_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || return 1
  done
}

ensure_deb_src() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local uri
  uri=$(awk '/^URIs:/ && $2 ~ /debian\/?$/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  [ -n "$uri" ] || uri=http://deb.debian.org/debian
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' "$uri" \
    | $sudo tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  $sudo apt-get update -qq
}

install_packages() {
  have_all_packages && return 0
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
}

# Unpacks a Debian source package into $cache/src/<name> (once).
fetch_source() {
  local pkg=$1 dest=$cache/src/$1
  [ -f "$dest/.fetched" ] && return 0
  rm -rf "$dest" "$cache/src/.tmp-$pkg"
  mkdir -p "$cache/src/.tmp-$pkg"
  (cd "$cache/src/.tmp-$pkg" && apt-get source -qq "$pkg" >/dev/null 2>&1)
  local dir
  dir=$(find "$cache/src/.tmp-$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$dir" ] || { echo "apt-get source $pkg failed" >&2; exit 1; }
  mv "$dir" "$dest"
  rm -rf "$cache/src/.tmp-$pkg"
  touch "$dest/.fetched"
}

mingw_prefix=$cache/mingw
toolchain=$root/cmake/mingw-w64-x86_64.cmake

build_mingw_zlib_independent() {
  local name=$1 src=$2; shift 2
  [ -f "$mingw_prefix/.built-$name" ] && return 0
  local b=$cache/build-mingw-$name
  rm -rf "$b"
  cmake -S "$src" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$mingw_prefix" "$@" >/dev/null
  cmake --build "$b" >/dev/null
  cmake --install "$b" >/dev/null
  rm -rf "$b"
  touch "$mingw_prefix/.built-$name"
}

build_mingw_libs() {
  mkdir -p "$mingw_prefix"
  build_mingw_zlib_independent libjpeg "$cache/src/libjpeg-turbo" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF
  build_mingw_zlib_independent libpng "$cache/src/libpng1.6" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
  fix_mingw_jpeg_headers
}

# JUCE includes <jpeglib.h> inside its own namespace: it wants jpegint.h beside jpeglib.h, and
# the boolean typedef must not depend on rpcndr.h having been seen first.
fix_mingw_jpeg_headers() {
  local inc=$mingw_prefix/include
  [ -f "$inc/jpegint.h" ] || cp "$cache/src/libjpeg-turbo/jpegint.h" "$inc/jpegint.h"
  if grep -q '__RPCNDR_H__' "$inc/jconfig.h" 2>/dev/null; then
    sed -i '/#ifndef __RPCNDR_H__/,/#endif/{/#ifndef __RPCNDR_H__/d;/#endif/d}' "$inc/jconfig.h"
  fi
}

# A machine set up by this very script, whose packages have not changed since, is set up: the check
# costs a few milliseconds, and every build and packaging command starts with it.
stamp=$cache/.setup-done
setup_state() { echo "$(sha256sum "$0" | cut -c1-16) $(stat -c %Y /var/lib/dpkg/status)"; }
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(setup_state)" ] && [ -f "$cache/src/7zip/.fetched" ] \
   && [ -f "$mingw_prefix/.built-libjpeg" ] && [ -f "$mingw_prefix/.built-libpng" ]; then
  echo "setup: done"
  exit 0
fi

install_packages
ensure_deb_src
mkdir -p "$cache/src"
fetch_source 7zip
fetch_source libpng1.6
fetch_source libjpeg-turbo
build_mingw_libs
setup_state >"$stamp"
echo "setup: done"
