#pragma once

#include <string>

// The entry the user's desktop session starts the product from at login. Windows: the Run record
// (registryrecords.h) is that entry, nothing more to do here. Linux: a desktop entry written as
// the links are (shelllink.h), $XDG_CONFIG_HOME/autostart/tarnwick.desktop after the product's
// desktop name (productfacts.h). Results are 0 or positive on success, negative on failure.

// Writes the entry starting the target with the arguments, replacing an existing one.
int writeAutostartLink (const std::wstring& target, const std::wstring& arguments, const std::wstring& description, const std::wstring& iconPath);

// Removes the entry; one that is not there counts as removed.
int removeAutostartLink();

// Whether the entry is there (a plain file, not a link). Windows has no entry beside the record:
// always true there.
bool autostartLinkPresent();
