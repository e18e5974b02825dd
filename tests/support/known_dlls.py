#!/usr/bin/env python3
"""Checks what a Windows program binds as it loads, before its first line can limit where DLLs are
found: only the system's known DLLs (always taken from the system folder) and the two every
process has, and no function of theirs that forwards to a DLL that is not known (binding it would
search the program's own folder first, a downloads folder anyone's programs can write to).

Usage: known_dlls.py <objdump> <program.exe>...
Exits 1 and names each DLL or function found otherwise."""

import re
import subprocess
import sys

# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs of Windows 10 and 11, and ntdll
# and kernelbase, which are in every process before any program's imports.
KNOWN = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll",
    "gdi32.dll", "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll",
    "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll",
    "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "wldap32.dll", "ws2_32.dll", "ntdll.dll", "kernelbase.dll",
}

# Functions of known DLLs that are forwarders to DLLs that are not known: advapi32's RtlGenRandom
# and memory encryption (SystemFunction036, 040, 041) to cryptbase, its CryptoAPI calls to cryptsp.
FORWARDED_ELSEWHERE = [
    ("advapi32.dll", re.compile(r"SystemFunction0(36|40|41)$"), "cryptbase.dll"),
    ("advapi32.dll", re.compile(r"Crypt[A-Z]\w*$"), "cryptsp.dll"),
]


def imports(objdump, program):
    """The (DLL, function) pairs of the program's import table, DLL names in lower case; the
    delay-load table is left out, since its DLLs load on first use."""
    out = subprocess.run([objdump, "-p", program], check=True, capture_output=True, text=True).stdout
    table = out.split("The Import Tables", 1)
    if len(table) < 2:
        return [], []
    table = table[1].split("Delay Import", 1)[0]
    dlls, functions, dll = [], [], None
    for line in table.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).lower()
            dlls.append(dll)
            continue
        entry = re.match(r"\s*[0-9a-f]+\s+\d+\s+(\S+)", line)
        if entry and dll is not None:
            functions.append((dll, entry.group(1)))
    return dlls, functions


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    objdump, programs = sys.argv[1], sys.argv[2:]
    found = []
    for program in programs:
        dlls, functions = imports(objdump, program)
        if not dlls:
            found.append(f"{program}: no import table read")
        found += [f"{program}: {dll} is not a known DLL" for dll in dlls if dll not in KNOWN]
        for dll, function in functions:
            for owner, pattern, target in FORWARDED_ELSEWHERE:
                if dll == owner and pattern.match(function):
                    found.append(f"{program}: {dll}!{function} forwards to {target}, which is not a known DLL")
        print(f"{program}: {len(dlls)} DLLs, {len(functions)} functions bound at load")
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
