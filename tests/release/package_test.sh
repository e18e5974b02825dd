#!/usr/bin/env bash
# scripts/package.sh as a product team uses it, on a release of its own (2.3.1.7, with a file the
# sample product has not, its programs signed): product folders and arguments it must refuse (an
# unsigned or untimestamped release among them), a failure after the build, then the same release
# packed twice in build trees of their own (signed once with a PKCS#12 file and once with the same
# certificate and key as PEM files, time-stamped by a local server), which must give the same bytes
# but for the signature, and once unsigned as asked by name. Then the installers are read: no build
# path and no debug information in them, their symbol files linked, their size, the Windows version
# block and manifest, the signature and its time stamp, the package manager's manifests against
# their published schemas; and each is installed end to end (Linux natively, Windows under Wine).
# Usage: package_test.sh [pack|install]   (after the linux and windows build trees are built)
#   pack      everything but the installs (no window: it may run beside the walks)
#   install   the installs of what a pack left in build/release-test
#   (neither) both, one after the other
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$root/build/release-test
release=2.3.1.7
version=2.3.1
release_file='release-notes.txt'
schemas=${TW_WINGET_SCHEMAS:-$root/../shared/schemas/winget}
url=https://downloads.brannock.example/releases/$release
phase=${1:-all}
windows_name=Tarnwick-$release-setup.exe
linux_name=Tarnwick-$release-setup-linux-x86_64

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }
# Every bit of the file's middle byte inverted: a fixed byte written there may be the one it
# already holds.
flip_middle_byte() {
  python3 -c 'import os, sys
with open(sys.argv[1], "r+b") as f:
    f.seek(os.path.getsize(sys.argv[1]) // 2)
    byte = f.read(1)[0]
    f.seek(-1, 1)
    f.write(bytes([byte ^ 0xFF]))' "$1"
}

# Each installer installed end to end (Linux natively, Windows under Wine).
install() {
  cd "$work" || fail "no packed release in $work"
  step "installing the release"
  "$root/tests/e2e/release.sh" linux "$root/build/linux" "out-a/$linux_name" "$version" "$release_file" || fail "the Linux installer of $release"
  "$root/tests/e2e/release.sh" win "$root/build/windows" "out-a/$windows_name" "$version" "$release_file" || fail "the signed Windows installer of $release"
  echo "release packaging passed"
}
case $phase in
  install) install; exit ;;
  pack|all) ;;
  *) echo "usage: $0 [pack|install]" >&2; exit 2 ;;
esac

# The two packings' build trees (DIR-linux and DIR-windows), beside the test trees.
trees_a=$root/build/release-test-a
trees_b=$root/build/release-test-b
rm -rf "$work" "$trees_a"-* "$trees_b"-*
mkdir -p "$work"
cd "$work" || exit 1

# make_product <build tree> <folder>: the sample product's programs laid out as release 2.3.1,
# with the release's own notes and a data folder.
make_product() {
  local bin=$root/build/$1/bin suffix=
  [ "$1" = windows ] && suffix=.exe
  "$root/packaging/sample-product/assemble.sh" "$2" "$version" \
    "$bin/tarnwick$suffix" "$bin/uninstall$suffix" "$bin/tarnwickbrowser$suffix" || fail "cannot lay out the product"
  printf 'Varnholt %s: what changed\n' "$version" > "$2/$version/$release_file"
  mkdir -p "$2/$version/plugins"
  head -c 200000 /dev/urandom > "$2/$version/plugins/extra.dat"
}
make_product windows windows-product
make_product linux linux-product

# A throw-away code-signing certificate, made for this run only.
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 \
  -subj "/CN=Brannock Technology test signing" -addext extendedKeyUsage=codeSigning 2>/dev/null || fail "openssl req"
printf 'throw-away %s\n' "$RANDOM$RANDOM" > pass.txt
openssl pkcs12 -export -in cert.pem -inkey key.pem -out cert.pfx -passout file:pass.txt || fail "openssl pkcs12"
printf 'not the password\n' > wrong-pass.txt

# The product team signs its own programs and libraries before the release is packed.
sign_file() {
  osslsigncode sign -h sha256 -certs cert.pem -key key.pem -in "$1" -out "$1.signed" >/dev/null 2>&1 || fail "cannot sign $1"
  mv "$1.signed" "$1"
}
while IFS= read -r -d '' file; do
  [ "$(head -c 2 "$file" | tr -d '\0')" = MZ ] && sign_file "$file"
done < <(find windows-product -type f -print0)

# A local time-stamping server with a throw-away authority.
openssl req -x509 -newkey rsa:2048 -nodes -keyout tsa.key -out tsa.pem -days 2 \
  -subj "/CN=Test time-stamping authority" -addext "extendedKeyUsage=critical,timeStamping" 2>/dev/null || fail "openssl req (authority)"
echo 01 > tsa.serial
/usr/bin/python3 "$root/tests/release/timestamp_server.py" "$work" > tsa.port &
tsa_server=$!
trap 'kill $tsa_server 2>/dev/null' EXIT
for _ in $(seq 50); do [ -s tsa.port ] && break; sleep 0.1; done
[ -s tsa.port ] || fail "the time-stamping server did not start"
tsa=http://127.0.0.1:$(cat tsa.port)

package() { "$root/scripts/package.sh" --publish-url "$url" "$@"; }

step "inputs the command refuses, each with its reason and nothing in the output folder"
# A product folder with one fault each: <name>|<fault made in a copy of the Windows product>|<message>
faults=(
  "no product executable|rm refused/tarnwick.exe|the product executable \"tarnwick.exe\" is missing"
  "wrong version folder|mv refused/$version refused/2.3.0|the version folder \"$version\" is missing (found \"2.3.0\")"
  "a device name|touch refused/$version/locales/aux.pak|\"$version/locales/aux.pak\": the installer refuses this name"
  "a name Windows cannot keep|touch 'refused/$version/notes?.txt'|\"$version/notes?.txt\": Windows cannot keep this name"
  "a link|ln -s /etc refused/$version/etc|\"$version/etc\" is a link"
  "a Linux program|cp linux-product/tarnwick refused/tarnwick.exe|\"tarnwick.exe\" is not a Windows program"
)
for case in "${faults[@]}"; do
  IFS='|' read -r name make message <<<"$case"
  rm -rf refused refused-out
  cp -r windows-product refused
  eval "$make"
  package --product refused --version "$release" --out refused-out --build-dir "$trees_a" --unsigned >refused.log 2>&1 \
    && fail "$name: the command succeeded"
  grep -qF -- "$message" refused.log || { cat refused.log; fail "$name: no message \"$message\""; }
  [ -z "$(ls -A refused-out)" ] || fail "$name: the output folder holds $(ls -A refused-out)"
  echo "refused: $name: $(grep -F -- "$message" refused.log | head -n 1)"
done
# Arguments: <name>|<arguments after the product>|<message>
arguments=(
  "a version of two numbers|--version 2.3|the version \"2.3\" is not X.Y.Z or X.Y.Z.B"
  "a leading zero|--version 2.03.1|the version \"2.03.1\" is not X.Y.Z or X.Y.Z.B"
  "a number too large|--version 2.3.70000|has a number above 65535"
  "a password on no file|--version $release --pfx cert.pfx|--pfx needs --pass-file"
  "two certificates|--version $release --pfx cert.pfx --pass-file pass.txt --cert cert.pem --key key.pem|give either --pfx or --cert with --key"
  "no certificate|--version $release|a release is signed: give a certificate"
  "no time stamp|--version $release --cert cert.pem --key key.pem|a release's signature is time-stamped (--timestamp URL)"
  "unsigned and a certificate|--version $release --cert cert.pem --key key.pem --timestamp $tsa --unsigned|give --unsigned or a certificate, not both"
  "an address not https|--version $release --unsigned --publish-url http://downloads.brannock.example|is not an https address"
)
for case in "${arguments[@]}"; do
  IFS='|' read -r name args message <<<"$case"
  rm -rf refused-out
  # shellcheck disable=SC2086  # the table's arguments are words
  package --product windows-product $args --out refused-out >refused.log 2>&1 && fail "$name: the command succeeded"
  grep -qF -- "$message" refused.log || { cat refused.log; fail "$name: no message \"$message\""; }
  [ -z "$(ls -A refused-out 2>/dev/null)" ] || fail "$name: the output folder holds $(ls -A refused-out)"
  echo "refused: $name"
done

step "a signed release of a product whose programs are not all signed: each named, nothing built"
rm -rf refused refused-out
cp -r windows-product refused
rm refused/uninstall.exe
osslsigncode remove-signature -in windows-product/uninstall.exe -out refused/uninstall.exe >/dev/null || fail "remove-signature"
flip_middle_byte "refused/$version/tarnwickbrowser.exe"
package --product refused --version "$release" --out refused-out --build-dir "$trees_a" \
  --cert cert.pem --key key.pem --timestamp "$tsa" >refused.log 2>&1 && fail "a product with unsigned programs was packed"
for message in '"uninstall.exe" is not signed' "\"$version/tarnwickbrowser.exe\": its signature does not match its contents"; do
  grep -qF -- "$message" refused.log || { cat refused.log; fail "no message $message"; }
  echo "refused: $(grep -F -- "$message" refused.log)"
done
grep -q 'tarnwick.exe"' refused.log && fail "the signed product program was named"
[ -z "$(ls -A refused-out)" ] || fail "the output folder holds $(ls -A refused-out)"

step "release $release, first build (PKCS#12 certificate)"
package --product windows-product --linux-product linux-product --version "$release" --out out-a \
  --build-dir "$trees_a" --pfx cert.pfx --pass-file pass.txt --timestamp "$tsa" | tee package-a.log || fail "the first packaging failed"
files=("$windows_name" "$windows_name.debug" "$linux_name" "$linux_name.debug")
manifests=manifests/b/Brannock/Tarnwick/$release
# shellcheck disable=SC2012 # names the packaging chose, compared as they are
[ "$(ls out-a | sort | tr '\n' ' ')" = "$(printf '%s\n' "${files[@]}" manifests | sort | tr '\n' ' ')" ] \
  || fail "the output folder holds $(ls -A out-a), expected ${files[*]} manifests"

step "a failure after the build (a wrong password) leaves the output folder as it was"
before=$(ls -l --time-style=+%s.%N out-a | sha256sum)
package --product windows-product --version "$release" --out out-a --build-dir "$trees_a" \
  --pfx cert.pfx --pass-file wrong-pass.txt --timestamp "$tsa" >refused.log 2>&1 && fail "signing with a wrong password succeeded"
grep -q "signing failed" refused.log || { cat refused.log; fail "no message for the wrong password"; }
[ "$(ls -l --time-style=+%s.%N out-a | sha256sum)" = "$before" ] || fail "the failed run changed the output folder: $(ls -lA out-a)"
[ -z "$(find out-a -name '.package.*')" ] || fail "the failed run left its staging folder"

step "release $release, second build in other build trees (the same certificate and key as PEM files)"
# As a fresh copy of the product elsewhere would be: every file and folder with another time.
find windows-product linux-product -exec touch -h -d @1000000000 {} +
# What this proves: the packing (payload, resources, version block, manifest, symbol files) gives
# the same bytes from trees of its own and a certificate in another form, and so does the link; the
# signature differs only in its time stamp, so the Windows installer is compared without it.
# ccache serves this build the compiled objects of the first (it names files relative to the tree,
# as the compiler's prefix maps do), so it does not prove that a compile afresh gives the same
# objects. A build path that reaches the objects is caught by the search below.
package --product windows-product --linux-product linux-product --version "$release" --out out-b \
  --build-dir "$trees_b" --cert cert.pem --key key.pem --timestamp "$tsa" | tee package-b.log || fail "the second packaging failed"
rm -f unsigned-a.exe unsigned-b.exe
osslsigncode remove-signature -in "out-a/$windows_name" -out unsigned-a.exe >/dev/null || fail "remove-signature"
osslsigncode remove-signature -in "out-b/$windows_name" -out unsigned-b.exe >/dev/null || fail "remove-signature"
for pair in "unsigned-a.exe unsigned-b.exe" "out-a/$windows_name.debug out-b/$windows_name.debug" \
            "out-a/$linux_name out-b/$linux_name" "out-a/$linux_name.debug out-b/$linux_name.debug"; do
  read -r a b <<<"$pair"
  cmp -s "$a" "$b" || fail "the two builds differ: $(cmp "$a" "$b")"
  printf 'reproduced: %s  %s  %s\n' "$a" "$(sha256sum < "$a" | cut -d' ' -f1)" "$(sha256sum < "$b" | cut -d' ' -f1)"
done

step "release $release unsigned, asked for by name"
package --product windows-product --version "$release" --out out-c --build-dir "$trees_a" --unsigned > package-c.log 2>&1 \
  || { cat package-c.log; fail "the unsigned packaging failed"; }
grep '^unsigned: ' package-c.log || fail "the unsigned build does not say so"
osslsigncode verify -in "out-c/$windows_name" > verify-c.log 2>&1 && fail "the unsigned installer has a signature"
# The first build's signature, attached to it, makes it that build byte for byte.
rm -f signature-a.p7 reattached.exe
osslsigncode extract-signature -in "out-a/$windows_name" -out signature-a.p7 >/dev/null || fail "extract-signature"
osslsigncode attach-signature -sigin signature-a.p7 -CAfile cert.pem -TSA-CAfile tsa.pem -in "out-c/$windows_name" \
  -out reattached.exe > attach.log 2>&1 || { cat attach.log; fail "the signed build's signature does not fit the unsigned one"; }
cmp -s reattached.exe "out-a/$windows_name" || fail "the unsigned installer differs from the signed one beyond its signature"

step "what the installers hold"
for file in "${files[@]}"; do
  # Neither the checkout nor a build tree may be named anywhere, symbols included.
  if grep -a -q -F -e "$root" -e "$work" "out-a/$file"; then
    fail "$file names a build path: $(grep -a -o -F -e "$root" -e "$work" "out-a/$file" | sort -u | head -n 3)"
  fi
done
# No debug information in the installers; the symbols in the files beside them, linked by name.
x86_64-w64-mingw32-objdump -h "out-a/$windows_name" | grep '\.debug_' >/dev/null && fail "$windows_name carries debug information"
objdump -h "out-a/$linux_name" | grep '\.debug_' >/dev/null && fail "$linux_name carries debug information"
x86_64-w64-mingw32-objdump -h "out-a/$windows_name.debug" | grep '\.debug_info' >/dev/null || fail "$windows_name.debug holds no symbols"
objdump -h "out-a/$linux_name.debug" | grep '\.debug_info' >/dev/null || fail "$linux_name.debug holds no symbols"
for pair in "x86_64-w64-mingw32-objcopy $windows_name" "objcopy $linux_name"; do
  read -r objcopy file <<<"$pair"
  $objcopy --dump-section .gnu_debuglink=link.bin "out-a/$file" dump.out 2>/dev/null || fail "$file has no debug link"
  [ "$(tr -d '\0' < link.bin | head -c ${#file})" = "$file" ] || fail "$file's debug link names $(tr -d '\0' < link.bin | head -c 80)"
done
id_of() { readelf -n "$1" 2>/dev/null | sed -n 's/.*Build ID: //p'; }
# shellcheck disable=SC2015 # fails unless both hold
[ -n "$(id_of "out-a/$linux_name")" ] && [ "$(id_of "out-a/$linux_name")" = "$(id_of "out-a/$linux_name.debug")" ] \
  || fail "the Linux installer and its symbols do not share a build id"

# The installer's own code, the payload aside.
for pair in "windows $windows_name 6000000" "linux $linux_name 5000000"; do
  read -r platform file limit <<<"$pair"
  payload=$(stat -c %s "$trees_a-$platform/payload/release-$release.7z")
  size=$(stat -c %s "out-a/$file")
  printf 'size: %s  %d bytes, payload %d bytes, own code %d bytes, symbols %d bytes\n' \
    "$file" "$size" "$payload" $(( size - payload )) "$(stat -c %s "out-a/$file.debug")"
  [ $(( size - payload )) -le "$limit" ] || fail "$file is $(( size - payload )) bytes without its payload (at most $limit)"
done

# The version block and the manifest name the release.
/usr/bin/python3 - "out-a/$windows_name" "$release" "$version" <<'PY' || fail "the version block"
import pefile, sys
path, release, version = sys.argv[1:]
pe = pefile.PE(path)
fixed = pe.VS_FIXEDFILEINFO[0]
def numbers(ms, ls):
    return "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
found = {
    "fixed file version": numbers(fixed.FileVersionMS, fixed.FileVersionLS),
    "fixed product version": numbers(fixed.ProductVersionMS, fixed.ProductVersionLS),
}
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            for key, value in table.entries.items():
                found[key.decode()] = value.decode()
expected = {
    "fixed file version": release, "fixed product version": release,
    "FileVersion": release, "ProductVersion": version,
    "CompanyName": "Brannock Technology", "ProductName": "Varnholt安装程序",
}
for key, value in expected.items():
    print("version block: %s = %s" % (key, found.get(key)))
    if found.get(key) != value:
        sys.exit("%s is %r, expected %r" % (key, found.get(key), value))
manifest = None
for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if entry.id == pefile.RESOURCE_TYPE["RT_MANIFEST"]:
        data = entry.directory.entries[0].directory.entries[0].data.struct
        manifest = pe.get_data(data.OffsetToData, data.Size).decode()
if manifest is None or 'version="%s"' % release not in manifest:
    sys.exit("the manifest does not name the release")
print("manifest: assemblyIdentity version=\"%s\"" % release)
PY

# The signature: made with SHA-256, matching the file, chaining to the test certificate, with a
# time stamp of the test authority; one byte changed in the signed file makes it fail.
osslsigncode verify -CAfile cert.pem -TSA-CAfile tsa.pem -in "out-a/$windows_name" > verify.log 2>&1 || { cat verify.log; fail "the signature does not verify"; }
grep -q '^Message digest algorithm  *: SHA256' verify.log || fail "the signature is not SHA-256"
grep -q '^Timestamp Server Signature verification: ok' verify.log || { cat verify.log; fail "no verified time stamp"; }
grep -E '^(Message digest algorithm|Current message digest|Calculated message digest|Signature verification|Timestamp Server Signature verification)' verify.log
cp "out-a/$windows_name" tampered.exe
flip_middle_byte tampered.exe
cmp -s "out-a/$windows_name" tampered.exe && fail "the copy to tamper with did not change"
osslsigncode verify -CAfile cert.pem -in tampered.exe > tampered.log 2>&1 && fail "a changed file still verifies"

step "the package manager's manifests"
/usr/bin/python3 "$root/tests/release/winget_manifest_check.py" "out-a/$manifests" "out-a/$windows_name" "$schemas" \
  || fail "the manifests of the signed release"
grep -E 'InstallerUrl|Silent|InstallLocation|Log:|ProductCode' "out-a/$manifests/Brannock.Tarnwick.installer.yaml" | sed 's/^/manifest: /'
/usr/bin/python3 "$root/tests/release/winget_manifest_check.py" "out-a/$manifests" tampered.exe "$schemas" > tampered-manifest.log 2>&1 \
  && fail "the manifests pass for an installer with a changed byte"
grep -q "hash" tampered-manifest.log || { cat tampered-manifest.log; fail "the check of a changed installer does not name its hash"; }
echo "manifest: a changed byte of the installer fails the hash check"

if [ "$phase" = pack ]; then
  echo "release packed"
else
  install
fi
