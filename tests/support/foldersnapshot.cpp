/*
 * Turns a folder tree into a sorted map from relative path to content, compares two such maps, and
 * rebuilds a tree from one. Taking a snapshot walks the tree recursively, and every level writes
 * into the same map. Restoring goes through the map in its sort order, which the rebuilding
 * depends on.
 */
#include "foldersnapshot.h"

#include "filesystem.h"
#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <vector>

namespace testsupport
{
namespace
{
const char* const kFolder = "<folder>";

void snapshotBelow (const std::wstring& folder, const std::string& relative, FolderSnapshot& snapshot)
{
    // Collected first, so that the descent into subfolders starts only after this listing has
    // ended.
    std::vector<std::pair<std::wstring, bool>> entries;
    listDirectory (folder, L"*", [&] (const std::wstring& name, bool isDirectory) {
        if (name != L"." && name != L"..")
            entries.emplace_back (name, isDirectory);
    });
    for (const auto& [name, isDirectory] : entries)
    {
        const std::string path = relative + (relative.empty() ? "" : "/") + toUtf8 (name);
        if (isDirectory)
        {
            snapshot[path] = kFolder;
            snapshotBelow (join (folder, name), path, snapshot);
        }
        else
        {
            snapshot[path] = readFile (join (folder, name));
        }
    }
}
} // namespace

FolderSnapshot snapshotFolder (const std::wstring& root)
{
    FolderSnapshot snapshot;
    snapshotBelow (root, {}, snapshot);
    return snapshot;
}

std::string differences (const FolderSnapshot& expected, const FolderSnapshot& actual)
{
    std::string text;
    // Counts every difference, but only the first eight are named: ten missing files give "10
    // differences:" and eight names.
    int shown = 0;
    for (const auto& [name, content] : expected)
    {
        const auto found = actual.find (name);
        if (found == actual.end())
            text += (shown++ < 8 ? " missing " + name : std::string());
        else if (found->second != content)
            text += (shown++ < 8 ? " changed " + name : std::string());
    }
    for (const auto& [name, content] : actual)
        if (expected.count (name) == 0)
            text += (shown++ < 8 ? " added " + name : std::string());
    return shown == 0 ? std::string ("none") : std::to_string (shown) + " differences:" + text;
}

void restoreFolder (const std::wstring& root, const FolderSnapshot& snapshot)
{
    removeTree (root);
    ensureDirectory (root);
    // A path sorts before any longer path that begins with it, "a" before "a/b", so a folder is
    // made before its contents are written.
    for (const auto& [name, content] : snapshot)
    {
        const std::wstring path = join (root, withNativeSeparators (utf8ToWide (name)));
        if (content == kFolder)
            ensureDirectory (path);
        else
            writeFile (path, content);
    }
}
} // namespace testsupport
