#!/usr/bin/python3
"""Writes the Windows package manager's manifests of one release (schema 1.10.0): the version,
installer and default-locale files, in the layout of the package manager's community repository
(manifests/<letter>/<publisher>/<product>/<release>/).

The product's words and its uninstall entry's key are read from Source/product/productfacts.h and
the exit codes from Source/platform/commandline_win.cpp, where the installer takes them from, so a
manifest cannot promise what the installer does not do.

Usage: winget-manifest.py --installer FILE --release X.Y.Z[.B] --url URL --out DIR
  --installer  the signed Windows installer (its SHA-256 goes into the manifest)
  --release    the release the installer carries
  --url        the address the installer is published at (https)
  --out        the folder the manifests/ tree is written into
Prints the folder of the three files.
"""

import argparse
import hashlib
import pathlib
import re
import sys

import yaml

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCHEMA_BASE = "https://aka.ms/winget-manifest.{kind}.1.10.0.schema.json"
MANIFEST_VERSION = "1.10.0"
LOCALE = "zh-CN"

# What a package manager is told about each outcome; an outcome left out (the fatal failure, whose
# cause is in the log) is reported as the installer's own failure.
RESPONSES = {
    "Cancelled": "cancelledByUser",
    "AnotherInstallation": "installInProgress",
    "RestartNeeded": "rebootRequiredToFinish",
    "BadCommandLine": "invalidParameter",
    "ProductRunning": "packageInUse",
}


def fail(text):
    sys.exit("winget-manifest: " + text)


def product_facts():
    text = (ROOT / "Source/product/productfacts.h").read_text(encoding="utf-8")
    facts = dict(re.findall(r'constexpr const wchar_t\* (k\w+) = L"((?:[^"\\]|\\.)*)";', text))
    for name in ("kCompanyWord", "kProductWord", "kDisplayName", "kUninstallKey"):
        if name not in facts:
            fail("productfacts.h has no " + name)
    facts["kUninstallKey"] = facts["kUninstallKey"].replace("\\\\", "\\")
    return facts


def exit_codes():
    text = (ROOT / "Source/platform/commandline_win.cpp").read_text(encoding="utf-8")
    codes = {name: int(code) for name, code in re.findall(r"case RunOutcome::(\w+): return (\d+);", text)}
    for name in ["Success", "Failed", *RESPONSES]:
        if name not in codes:
            fail("commandline_win.cpp gives no exit code for " + name)
    return codes


def write(folder, name, kind, fields):
    header = "# yaml-language-server: $schema=" + SCHEMA_BASE.format(kind=kind) + "\n"
    body = yaml.safe_dump(fields, sort_keys=False, allow_unicode=True, width=1000)
    (folder / name).write_text(header + body, encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description="the package manager's manifests of a release")
    parser.add_argument("--installer", required=True, type=pathlib.Path)
    parser.add_argument("--release", required=True)
    parser.add_argument("--url", required=True)
    parser.add_argument("--out", required=True, type=pathlib.Path)
    arguments = parser.parse_args()
    if not re.fullmatch(r"\d+\.\d+\.\d+(\.\d+)?", arguments.release):
        fail("the release %r is not X.Y.Z or X.Y.Z.B" % arguments.release)
    if not re.fullmatch(r"https://[^\s]+", arguments.url):
        fail("the installer's address %r is not an https address" % arguments.url)

    facts = product_facts()
    codes = exit_codes()
    company, product = facts["kCompanyWord"], facts["kProductWord"]
    identifier = company + "." + product
    version = ".".join(arguments.release.split(".")[:3])
    # The uninstall entry's key name is what the system's list of programs knows the product by.
    product_code = facts["kUninstallKey"].rsplit("\\", 1)[-1]
    sha256 = hashlib.sha256(arguments.installer.read_bytes()).hexdigest().upper()

    folder = arguments.out / "manifests" / company[0].lower() / company / product / arguments.release
    folder.mkdir(parents=True, exist_ok=True)
    common = {"PackageIdentifier": identifier, "PackageVersion": arguments.release}

    write(folder, identifier + ".yaml", "version", {
        **common,
        "DefaultLocale": LOCALE,
        "ManifestType": "version",
        "ManifestVersion": MANIFEST_VERSION,
    })
    write(folder, identifier + ".installer.yaml", "installer", {
        **common,
        "Platform": ["Windows.Desktop"],
        "MinimumOSVersion": "10.0.0.0",
        "InstallerType": "exe",
        "Scope": "machine",
        "InstallModes": ["interactive", "silent", "silentWithProgress"],
        "InstallerSwitches": {
            "Silent": "/quiet /norestart",
            "SilentWithProgress": "/passive /norestart",
            "InstallLocation": 'INSTALLDIR="<INSTALLPATH>"',
            "Log": '/log "<LOGPATH>"',
        },
        "ExpectedReturnCodes": [
            {"InstallerReturnCode": codes[name], "ReturnResponse": response} for name, response in RESPONSES.items()
        ],
        "UpgradeBehavior": "install",
        # Its manifest asks for administrator rights: started by a standard user, Windows asks for
        # them before it runs.
        "ElevationRequirement": "elevatesSelf",
        "ProductCode": product_code,
        "AppsAndFeaturesEntries": [{
            "DisplayName": facts["kDisplayName"] + " " + version,
            "Publisher": company,
            "DisplayVersion": version,
            "ProductCode": product_code,
        }],
        "Installers": [{
            "Architecture": "x64",
            "InstallerUrl": arguments.url,
            "InstallerSha256": sha256,
        }],
        "ManifestType": "installer",
        "ManifestVersion": MANIFEST_VERSION,
    })
    write(folder, identifier + ".locale." + LOCALE + ".yaml", "defaultLocale", {
        **common,
        "PackageLocale": LOCALE,
        "Publisher": company,
        "PackageName": facts["kDisplayName"],
        "License": "Proprietary",
        "ShortDescription": facts["kDisplayName"] + " 桌面程序",
        "ManifestType": "defaultLocale",
        "ManifestVersion": MANIFEST_VERSION,
    })
    print(folder)


if __name__ == "__main__":
    main()
