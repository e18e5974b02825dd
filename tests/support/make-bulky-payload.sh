#!/usr/bin/env bash
# Packs the sample product together with generated runtime files (16 KiB each, in folders of 100; a
# thousand unless told otherwise) into a payload whose deployment takes a while: long enough to end
# an installer in the middle of it.
# Usage: make-bulky-payload.sh <folder> <archive.7z> <version> <tarnwick> <uninstall> <tarnwickbrowser> [file count]
set -euo pipefail
folder=$1 archive=$2 version=$3 count=${7:-1000}
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/packaging/sample-product/assemble.sh" "$folder" "$version" "$4" "$5" "$6"
/usr/bin/python3 - "$folder/$version/resources" "$count" <<'PY'
import os, sys
base, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    folder = os.path.join(base, "pack%02d" % (i // 100))
    os.makedirs(folder, exist_ok=True)
    # Different in every file, and still packed small.
    line = ("resource %05d of the bulky sample payload\n" % i).encode()
    with open(os.path.join(folder, "res%05d.dat" % i), "wb") as out:
        out.write((line * (16384 // len(line) + 1))[:16384])
PY
"$root/scripts/build-payload.sh" "$folder" "$archive"
