#!/usr/bin/env python3
"""Keeps a fuzz finding as a regression case: stores it as the fuzz target read it, with its
header checksums made to match (so the extraction tests, which read archives as they are, meet
the same bytes).
Usage: keep-finding.py <finding> <name>   (writes tests/fuzz/regressions/<name>.7z)"""
import os
import struct
import sys
import zlib

finding, name = sys.argv[1], sys.argv[2]
data = bytearray(open(finding, "rb").read())
if len(data) >= 32 and data[:6] == b"7z\xbc\xaf\x27\x1c":
    offset, length = struct.unpack_from("<QQ", data, 12)
    if offset <= len(data) - 32 and length <= len(data) - 32 - offset:
        struct.pack_into("<I", data, 28, zlib.crc32(data[32 + offset:32 + offset + length]))
        struct.pack_into("<I", data, 8, zlib.crc32(data[12:32]))
folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "regressions")
os.makedirs(folder, exist_ok=True)
with open(os.path.join(folder, name + ".7z"), "wb") as out:
    out.write(data)
