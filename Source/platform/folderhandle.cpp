#include "folderhandle.h"

#include <atomic>
#include <utility>
#include <vector>

namespace
{
std::atomic<FolderHandle::TreeStepHook> treeStepHook { nullptr };
} // namespace

std::unique_ptr<FolderHandle> FolderHandle::open (const std::wstring& path, Status& status)
{
    return openPath (path, false, status);
}

std::unique_ptr<FolderHandle> FolderHandle::openFollowingLinks (const std::wstring& path, Status& status)
{
    return openPath (path, true, status);
}

bool FolderHandle::removeTree (const std::wstring& name) const
{
    Status status = Status::Failed;
    const auto folder = child (name, status);
    if (folder == nullptr)
        return status == Status::Link || status == Status::NotFolder ? removeFile (name) : status == Status::Missing;
    std::vector<std::pair<std::wstring, Kind>> entries;
    bool complete = folder->list ([&entries] (const std::wstring& entry, Kind kind) { entries.emplace_back (entry, kind); });
    for (const auto& [entry, kind] : entries)
    {
        if (const TreeStepHook hook = treeStepHook.load())
            hook (folder->path(), entry);
        if (kind == Kind::Folder)
        {
            complete = folder->removeTree (entry) && complete;
            continue;
        }
        if (kind == Kind::File)
            folder->makeRemovable (entry);
        complete = folder->removeFile (entry) && complete;
    }
    return removeEmptyFolder (name) && complete;
}

void FolderHandle::setTreeStepHook (TreeStepHook hook)
{
    treeStepHook = hook;
}
