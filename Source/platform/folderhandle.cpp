/*
 * Opens folders by path, walks down relative paths and deletes whole trees, on top of the
 * primitives each platform supplies. Only the starting folder is reached by its path; every level
 * below is opened through the handle of the level above. The status of the step that failed is
 * what the caller gets.
 */
#include "folderhandle.h"

#include "filesystem.h"
#include "twpath.h"

#include <atomic>
#include <utility>
#include <vector>

namespace
{
// Shared by all threads and null by default; removeTree loads it once per entry, then tests and
// calls that same copy.
std::atomic<FolderHandle::TreeStepHook> treeStepHook { nullptr };
} // namespace

std::unique_ptr<FolderHandle> FolderHandle::open (const std::wstring& path, Status& status)
{
    return _openPath (path, false, status);
}

std::unique_ptr<FolderHandle> FolderHandle::openFollowingLinks (const std::wstring& path, Status& status)
{
    return _openPath (path, true, status);
}

std::unique_ptr<FolderHandle> FolderHandle::openBelow (const std::wstring& root, const std::wstring& relative, bool make, Status& status)
{
    std::unique_ptr<FolderHandle> folder = openFollowingLinks (root, status);
    if (folder == nullptr && make && status == Status::Missing && createDirectoryTree (root) == 0)
        folder = openFollowingLinks (root, status);
    const std::wstring names = withNativeSeparators (relative);
    size_t start = 0;
    while (folder != nullptr && start < names.size())
    {
        size_t end = names.find (kTwPathSeparator, start);
        if (end == std::wstring::npos)
            end = names.size();
        // Empty elements are skipped: "a//b" gives "a", then nothing between the separators, then
        // "b".
        if (end > start)
        {
            const std::wstring name = names.substr (start, end - start);
            // The child is opened before the assignment releases its parent's handle. A failure
            // leaves null, which ends the loop.
            folder = make ? folder->makeChild (name, status) : folder->child (name, status);
        }
        start = end + 1;
    }
    return folder;
}

bool FolderHandle::removeTree (const std::wstring& name) const
{
    Status status = Status::Failed;
    const auto folder = child (name, status);
    // A link or plain file at the name is removed itself, and a missing name counts as success.
    if (folder == nullptr)
        return status == Status::Link || status == Status::NotFolder ? removeFile (name) : status == Status::Missing;
    // Names are gathered first, so that nothing is deleted while the listing is still running.
    std::vector<std::pair<std::wstring, Kind>> entries;
    bool complete = folder->list ([&entries] (const std::wstring& entry, Kind kind) { entries.emplace_back (entry, kind); });
    for (const auto& [entry, kind] : entries)
    {
        if (const TreeStepHook hook = treeStepHook.load())
            hook (folder->path(), entry);
        if (kind == Kind::Folder)
        {
            // The call stands left of the &&, so one failure does not stop the remaining entries
            // from being removed.
            complete = folder->removeTree (entry) && complete;
            continue;
        }
        if (kind == Kind::File)
            folder->_makeRemovable (entry);
        complete = folder->removeFile (entry) && complete;
    }
    return removeEmptyFolder (name) && complete;
}

void FolderHandle::setTreeStepHook (TreeStepHook hook)
{
    treeStepHook = hook;
}
