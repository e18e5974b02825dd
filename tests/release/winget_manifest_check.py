#!/usr/bin/python3
"""Checks a release's package-manager manifests: the three files and no others, each valid against
the published JSON schema of its kind, the same package and version in each, and the installer's
hash the one of the given installer file.

Usage: winget_manifest_check.py <manifest folder> <installer> <schema folder>
Exits 1 naming the first fault; prints what it checked.
"""

import hashlib
import json
import pathlib
import sys

import jsonschema
import yaml

KINDS = {"version": "manifest.version.1.10.0.json", "installer": "manifest.installer.1.10.0.json",
         "defaultLocale": "manifest.defaultLocale.1.10.0.json"}


def fail(text):
    sys.exit("manifest: " + text)


def main():
    folder, installer, schemas = (pathlib.Path(a) for a in sys.argv[1:4])
    manifests = {}
    for path in sorted(folder.iterdir()):
        fields = yaml.safe_load(path.read_text(encoding="utf-8"))
        kind = fields.get("ManifestType") if isinstance(fields, dict) else None
        if kind not in KINDS or kind in manifests:
            fail("%s: not one of the three manifests (type %r)" % (path.name, kind))
        schema = json.loads((schemas / KINDS[kind]).read_text(encoding="utf-8"))
        errors = sorted(jsonschema.Draft7Validator(schema).iter_errors(fields), key=str)
        if errors:
            fail("%s: %s (at %s)" % (path.name, errors[0].message, "/".join(map(str, errors[0].absolute_path))))
        manifests[kind] = fields
        print("manifest: %s valid against %s" % (path.name, KINDS[kind]))
    if set(manifests) != set(KINDS):
        fail("missing: " + ", ".join(sorted(set(KINDS) - set(manifests))))
    if len({(m["PackageIdentifier"], m["PackageVersion"]) for m in manifests.values()}) != 1:
        fail("the three files name different packages or versions")

    actual = hashlib.sha256(installer.read_bytes()).hexdigest().upper()
    for entry in manifests["installer"]["Installers"]:
        if entry["InstallerSha256"].upper() != actual:
            fail("the %s installer's hash %s is not %s's %s" % (entry["Architecture"], entry["InstallerSha256"],
                                                               installer.name, actual))
    print("manifest: InstallerSha256 is %s's" % installer.name)


if __name__ == "__main__":
    main()
