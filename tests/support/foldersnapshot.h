#pragma once

#include <map>
#include <string>

namespace testsupport
{
// Everything below a folder: each relative path (with "/" separators) with the content of the
// file, or "<folder>" for a folder. Two snapshots are equal only if the same names hold the same bytes.
using FolderSnapshot = std::map<std::string, std::string>;
FolderSnapshot snapshotFolder (const std::wstring& root);

// The names whose entries differ between two snapshots (at most a few), for a failure message.
std::string differences (const FolderSnapshot& expected, const FolderSnapshot& actual);

// Makes a folder hold exactly what a snapshot holds (the folder itself is made if missing).
void restoreFolder (const std::wstring& root, const FolderSnapshot& snapshot);
} // namespace testsupport
