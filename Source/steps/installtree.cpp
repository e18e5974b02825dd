#include "installtree.h"

#include "filesystem.h"
#include "shellfolders.h"
#include "twpath.h"

#include <vector>

std::unique_ptr<InstallTree> InstallTree::open (const std::wstring& installFolder, FolderHandle::Status& status)
{
    auto root = FolderHandle::open (installFolder, status);
    if (root == nullptr)
        return nullptr;
    return std::unique_ptr<InstallTree> (new InstallTree (std::move (root)));
}

const FolderHandle* InstallTree::_folder (const std::wstring& relativeFolder, bool make)
{
    if (relativeFolder.empty())
        return root_.get();
    const auto known = folders_.find (relativeFolder);
    if (known != folders_.end())
        return known->second.get();

    // Each level through the one above it.
    const size_t separator = relativeFolder.rfind (kTwPathSeparator);
    if (separator == std::wstring::npos)
        return nullptr;
    const FolderHandle* parent = _folder (relativeFolder.substr (0, separator), make);
    if (parent == nullptr)
        return nullptr;
    const std::wstring name = relativeFolder.substr (separator + 1);
    FolderHandle::Status status = FolderHandle::Status::Failed;
    auto opened = make ? parent->makeChild (name, status) : parent->child (name, status);
    if (opened == nullptr)
        return nullptr;
    return folders_.emplace (relativeFolder, std::move (opened)).first->second.get();
}

const FolderHandle* InstallTree::folderOf (const std::wstring& relative, std::wstring& name, bool make)
{
    const size_t separator = relative.rfind (kTwPathSeparator);
    if (separator == std::wstring::npos)
        return nullptr;
    name = relative.substr (separator + 1);
    return _folder (relative.substr (0, separator), make);
}

bool InstallTree::holds (const std::wstring& relative)
{
    const size_t separator = relative.rfind (kTwPathSeparator);
    if (separator == std::wstring::npos)
        return false;
    const std::wstring folderPath = relative.substr (0, separator);
    auto listed = names_.find (folderPath);
    if (listed == names_.end())
    {
        std::unordered_set<std::wstring> names;
        if (const FolderHandle* opened = _folder (folderPath, false))
            opened->list ([&names] (const std::wstring& name, FolderHandle::Kind) { names.insert (fileNameKey (name)); });
        listed = names_.emplace (folderPath, std::move (names)).first;
    }
    return listed->second.count (fileNameKey (relative.substr (separator + 1))) > 0;
}

void InstallTree::forget (const std::wstring& relativeFolder)
{
    for (auto it = folders_.begin(); it != folders_.end();)
    {
        const std::wstring& path = it->first;
        // The separator test keeps siblings: "\lib" takes "\lib\x" with it but not "\library". The
        // empty path matches every cached folder, though not the root handle.
        const bool below = path.size() > relativeFolder.size() && path.compare (0, relativeFolder.size(), relativeFolder) == 0
                           && path[relativeFolder.size()] == kTwPathSeparator;
        it = path == relativeFolder || below ? folders_.erase (it) : std::next (it);
    }
}

bool makeInstallFolder (const std::wstring& installFolder)
{
    // Up to the deepest folder that exists (the folders above the install folder may be links:
    // the administrator's own choice of volume), then down again making each missing one.
    std::vector<std::wstring> missing;
    std::wstring existing = installFolder;
    FolderHandle::Status status = FolderHandle::Status::Failed;
    std::unique_ptr<FolderHandle> folder;
    for (;;)
    {
        folder = FolderHandle::openFollowingLinks (existing, status);
        if (folder != nullptr)
            break;
        const size_t separator = existing.find_last_of (L"\\/");
        // Only a missing folder sends the search upwards; any other failure ends it, as does a
        // root, which has nothing above it.
        if (status != FolderHandle::Status::Missing || separator == std::wstring::npos || separator + 1 >= existing.size())
            return false;
        missing.push_back (existing.substr (separator + 1));
        // A root keeps its separator ("/", "C:\\").
        const bool root = separator == 0 || (separator == 2 && existing[1] == L':');
        // "C:\Apps" must become "C:\", because on Windows "C:" alone means the current directory
        // of that drive.
        existing.erase (root ? separator + 1 : separator);
    }
    const bool programRights = ! belowProgramsFolders (installFolder);
    // The names were gathered deepest first, so they are walked backwards: for "Suite", "Apps" the
    // folder Apps is made before Suite.
    for (auto name = missing.rbegin(); name != missing.rend(); ++name)
    {
        folder = folder->makeChild (*name, status, programRights);
        if (folder == nullptr)
            return false;
    }
    return true;
}
