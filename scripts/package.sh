#!/usr/bin/env bash
# Builds the installers of one product release: checks the product folders, packs each into the
# payload, builds the installer around it with the release's version, strips the debug
# information into a symbol file beside it, signs the Windows installer with a time stamp, writes
# the package manager's manifests for it, and puts the results into the output folder only when
# everything succeeded.
#
# Usage: package.sh --product DIR --version X.Y.Z[.B] --out DIR --publish-url URL [--linux-product DIR]
#                   (--pfx FILE --pass-file FILE | --cert FILE --key FILE [--pass-file FILE]) --timestamp URL
#                   | --unsigned
#                   [--build-dir DIR]
#
#   --product        the Windows product folder (tarnwick.exe, uninstall.exe, the version folder X.Y.Z)
#   --version        the release: the product version X.Y.Z, optionally with a build number B
#   --out            where the installers and their symbol files go (created if missing)
#   --publish-url    the https address of the folder the release's installers are published in
#   --linux-product  the Linux product folder: also build the Linux installer
#   --pfx, --pass-file   a PKCS#12 certificate and key, and the file holding its password
#   --cert, --key    a PEM certificate (chain) and its key (the key's password, if any, in --pass-file)
#   --timestamp      an RFC 3161 time-stamping server for the signature
#   --unsigned       an unsigned build, for tests and local builds only (never a release)
#   --build-dir      the release's build trees, DIR-linux and DIR-windows (default build/release)
#
# A release is signed and time-stamped: without the time stamp its signature stops being valid the
# day the certificate expires, and unsigned, Windows names an unknown publisher when it asks for
# administrator rights. When signing, every program and library of the Windows product folder must
# carry a signature that matches its contents, as they reach users through the same prompts.
#
# The same inputs give the same bytes, the signature aside: the build's date is the last commit's
# (SOURCE_DATE_EPOCH overrides it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${0##*/}

fail() {
  echo "$program: $*" >&2
  exit 1
}
usage() {
  sed -n '/^# Usage:/,/^#   --build-dir/s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
step() {
  echo "== $*"
}

product='' version='' out='' linux_product='' pfx='' pass_file='' cert='' key='' timestamp=''
publish_url='' unsigned=''
build_dir=$root/build/release
while [ $# -gt 0 ]; do
  if [ "$1" = --unsigned ]; then
    unsigned=yes
    shift
    continue
  fi
  [ $# -ge 2 ] || { [ "$1" = --help ] || echo "$program: $1 needs a value" >&2; usage; }
  case $1 in
    --publish-url) publish_url=$2 ;;
    --product) product=$2 ;;
    --version) version=$2 ;;
    --out) out=$2 ;;
    --linux-product) linux_product=$2 ;;
    --pfx) pfx=$2 ;;
    --pass-file) pass_file=$2 ;;
    --cert) cert=$2 ;;
    --key) key=$2 ;;
    --timestamp) timestamp=$2 ;;
    --build-dir) build_dir=$2 ;;
    *) echo "$program: unknown argument: $1" >&2; usage ;;
  esac
  shift 2
done

# The arguments, each fault named.
[ -n "$product" ] || { echo "$program: --product is required" >&2; usage; }
[ -n "$version" ] || { echo "$program: --version is required" >&2; usage; }
[ -n "$out" ] || { echo "$program: --out is required" >&2; usage; }
[ -n "$publish_url" ] || { echo "$program: --publish-url is required (the package manager's manifest names it)" >&2; usage; }
[[ $publish_url =~ ^https://[^[:space:]]+$ ]] || fail "the address \"$publish_url\" is not an https address"
number='(0|[1-9][0-9]{0,4})'
[[ $version =~ ^$number\.$number\.$number(\.$number)?$ ]] \
  || fail "the version \"$version\" is not X.Y.Z or X.Y.Z.B (numbers without leading zeros)"
for part in ${version//./ }; do
  [ "$part" -le 65535 ] || fail "the version \"$version\" has a number above 65535"
done
product_version=$(echo "$version" | cut -d. -f1-3)

if [ -n "$pfx" ] && [ -n "$cert$key" ]; then
  fail "give either --pfx or --cert with --key, not both"
fi
if [ -n "$cert$key" ] && { [ -z "$cert" ] || [ -z "$key" ]; }; then
  fail "--cert and --key go together"
fi
if [ -n "$pfx" ] && [ -z "$pass_file" ]; then
  fail "--pfx needs --pass-file (the password is never taken on the command line)"
fi
signing=
[ -z "$pfx$cert" ] || signing=yes
[ -z "$timestamp" ] || [ -n "$signing" ] || fail "--timestamp needs a certificate to sign with"
if [ -n "$unsigned" ]; then
  [ -z "$signing" ] || fail "give --unsigned or a certificate, not both"
elif [ -z "$signing" ]; then
  fail "a release is signed: give a certificate (--pfx, or --cert with --key) and --timestamp, or --unsigned for a build that is not a release"
elif [ -z "$timestamp" ]; then
  fail "a release's signature is time-stamped (--timestamp URL): without it the signature stops being valid when the certificate expires"
fi
for file in "$pfx" "$cert" "$key" "$pass_file"; do
  [ -z "$file" ] || [ -r "$file" ] || fail "cannot read $file"
done
[ -e "$out" ] && [ ! -d "$out" ] && fail "the output $out is not a folder"

product=$(realpath "$product" 2>/dev/null) || fail "the product folder $product does not exist"
if [ -n "$linux_product" ]; then
  linux_product=$(realpath "$linux_product" 2>/dev/null) || fail "the Linux product folder $linux_product does not exist"
fi
mkdir -p "$(dirname "$build_dir")" "$out"
build_dir=$(realpath -m "$build_dir")
out=$(realpath "$out")

# Machine set-up (idempotent) and the date every step writes.
"$root/scripts/setup.sh"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)
fi
export SOURCE_DATE_EPOCH

# Everything is made in a staging folder inside the output folder and moved into place at the end.
staging=$(mktemp -d "$out/.package.XXXXXX")
trap 'rm -rf "$staging"' EXIT

# signature_of <file> <log>: what osslsigncode finds of the file's Authenticode signature: none, not
# matching its contents (changed after signing), matches, or trusted (it also chains to a root this
# machine trusts). Whether it chains is the certificate's business, and only reported: the build
# machine's roots are not the users'.
signature_of() {
  osslsigncode verify -in "$1" >"$2" 2>&1 && { echo trusted; return; }
  local current calculated
  current=$(sed -n 's/^Current message digest *: *\([0-9A-F]*\).*/\1/p' "$2")
  calculated=$(sed -n 's/^Calculated message digest *: *\([0-9A-F]*\).*/\1/p' "$2")
  if [ -z "$current" ]; then
    echo none
  elif [ "$current" != "$calculated" ]; then
    echo changed
  elif grep -q '^Signature verification: ok' "$2"; then
    echo trusted
  else
    echo matches
  fi
}

# configure <platform> <cmake options...>: the platform's release tree, configured for this release
# (again only when the options changed). The trees lie beside each other (build/release-linux
# beside the test trees' build/linux by default): ccache names files relative to the tree, so a
# tree as deep in the checkout finds in it what the test trees compiled with the same options.
configure() {
  local tree=$build_dir-$1; shift
  "$root/scripts/configure-tree.sh" "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_DEBUG_INFO=full \
    -DTW_SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" -DPRODUCT_VERSION="$version" -DTW_RELEASE_FILE_VERSION=ON "$@"
}

# The product folders are checked by the installer's own name rules, built natively.
step "checking the product folders"
# (with the options of the Linux installer's build, so that it need not configure the tree again)
configure linux -DINSTALLER_PAYLOAD="$build_dir-linux/payload/release-$version.7z"
cmake --build "$build_dir-linux" --target productcheck >"$staging/productcheck.log" 2>&1 \
  || { cat "$staging/productcheck.log" >&2; fail "cannot build the product check"; }
checks=0
"$build_dir-linux/bin/productcheck" windows "$product_version" "$product" || checks=1
if [ -n "$linux_product" ]; then
  "$build_dir-linux/bin/productcheck" linux "$product_version" "$linux_product" || checks=1
fi
# A signed release's product carries signatures of its own on every program and library (every
# file that is a Windows image, whatever its name).
if [ -n "$signing" ]; then
  while IFS= read -r -d '' file; do
    [ "$(head -c 2 "$file" | tr -d '\0')" = MZ ] || continue
    relative=${file#"$product"/}
    case $(signature_of "$file" "$staging/product-verify.log") in
      none) echo "$product: \"$relative\" is not signed"; checks=1 ;;
      changed) echo "$product: \"$relative\": its signature does not match its contents"; checks=1 ;;
    esac
  done < <(find "$product" -type f -print0 | sort -z)
fi
[ $checks -eq 0 ] || fail "the product folder has faults (above); nothing was built"

# installer <platform> <product folder> <installer name>: packs, builds, strips into staging.
installer() {
  local platform=$1 folder=$2 name=$3
  local tree=$build_dir-$platform
  local payload=$tree/payload/release-$version.7z
  step "packing $folder ($(du -sh --apparent-size "$folder" | cut -f1), $(find "$folder" -type f | wc -l) files) for $platform"
  rm -f "$payload"
  # 7-Zip's progress when someone watches; a log gets the result only.
  TW_PACK_PROGRESS=$([ -t 1 ] && echo 1 || echo 0) "$root/scripts/build-payload.sh" "$folder" "$payload"
  echo "payload: $(stat -c %s "$payload") bytes"

  step "building the $platform installer of $version"
  if [ "$platform" = windows ]; then
    configure windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DINSTALLER_PAYLOAD="$payload"
  else
    configure linux -DINSTALLER_PAYLOAD="$payload"
  fi
  cmake --build "$tree" --target installer

  # The symbols go to a file of their own; the installer keeps a link to it (its name and
  # checksum) and, on Linux, its build id, by which debuggers find it.
  step "separating the symbols"
  local objcopy=objcopy built=$tree/bin/installer
  if [ "$platform" = windows ]; then
    objcopy=x86_64-w64-mingw32-objcopy
    built=$tree/bin/installer.exe
  fi
  (cd "$staging" &&
    $objcopy --only-keep-debug "$built" "$name.debug" &&
    $objcopy --strip-all --add-gnu-debuglink="$name.debug" "$built" "$name")
  chmod 0644 "$staging/$name.debug"
  chmod 0755 "$staging/$name"
}

windows_name=Tarnwick-$version-setup.exe
linux_name=Tarnwick-$version-setup-linux-x86_64
installer windows "$product" "$windows_name"
[ -z "$linux_product" ] || installer linux "$linux_product" "$linux_name"

if [ -n "$signing" ]; then
  step "signing $windows_name"
  sign=(osslsigncode sign -h sha256 -n "Varnholt安装程序")
  if [ -n "$pfx" ]; then
    sign+=(-pkcs12 "$pfx")
  else
    sign+=(-certs "$cert" -key "$key")
  fi
  [ -z "$pass_file" ] || sign+=(-readpass "$pass_file")
  sign+=(-ts "$timestamp")
  "${sign[@]}" -in "$staging/$windows_name" -out "$staging/signed.exe" >"$staging/sign.log" 2>&1 \
    || { cat "$staging/sign.log" >&2; fail "signing failed"; }
  mv "$staging/signed.exe" "$staging/$windows_name"
  chmod 0755 "$staging/$windows_name"
  case $(signature_of "$staging/$windows_name" "$staging/verify.log") in
    trusted) echo "signature: SHA-256 digest matches; chain verified against this machine's certificate authorities" ;;
    matches) echo "signature: SHA-256 digest matches; the certificate does not chain to a root this machine trusts" ;;
    *) cat "$staging/verify.log" >&2; fail "the signed installer's signature does not match its contents" ;;
  esac
else
  echo "unsigned: built without a signature as asked (--unsigned); not a release: Windows names an unknown publisher when it asks for administrator rights"
fi

step "writing the package manager's manifests"
manifests=$(/usr/bin/python3 "$root/scripts/winget-manifest.py" --installer "$staging/$windows_name" --release "$version" \
  --url "${publish_url%/}/$windows_name" --out "$staging" 2>"$staging/manifest.log") \
  || { cat "$staging/manifest.log" >&2; fail "cannot write the manifests"; }
manifests=${manifests#"$staging"/} # the release's folder below manifests/, as the package manager's repository lays it out

step "done"
names=("$windows_name" "$windows_name.debug")
[ -z "$linux_product" ] || names+=("$linux_name" "$linux_name.debug")
for name in "${names[@]}"; do
  mv -f "$staging/$name" "$out/$name"
done
mkdir -p "$out/${manifests%/*}"
rm -rf "${out:?}/$manifests"
mv "$staging/$manifests" "$out/$manifests"
for name in "${names[@]}"; do
  case $name in *.debug) continue ;; esac
  printf '%s  %s bytes  sha256 %s\n' "$out/$name" "$(stat -c %s "$out/$name")" "$(sha256sum "$out/$name" | cut -d' ' -f1)"
done
echo "$out/$manifests: the package manager's manifests"
