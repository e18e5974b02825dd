#pragma once

#include "folderhandle.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

// The install folder held open, and the folders below it reached through it, each opened once and
// never through a link or junction: a deployment and the recovery after a killed one change
// nothing in the install folder but through these. Relative paths begin with the separator; the
// empty path is the install folder itself.
class InstallTree
{
public:
    // The install folder, which must exist and be no link itself.
    static std::unique_ptr<InstallTree> open (const std::wstring& installFolder, FolderHandle::Status& status);

    const FolderHandle& root() const { return *root_; }

    // The folder that holds the relative path's last element, and that element; null if a folder
    // on the way is missing, a link or no folder (with make, missing folders are made first).
    const FolderHandle* folderOf (const std::wstring& relative, std::wstring& name, bool make = false);

    // Whether a name exists at the relative path. Each folder is listed once, when first asked
    // about: asking the file system for each name instead costs a scan of the folder for every
    // name that is not there wherever names are compared regardless of case (under Wine, thousands
    // of times for a large payload).
    bool holds (const std::wstring& relative);

    // Forgets the names listed so far: the next holds lists each folder again.
    void forgetNames() { names_.clear(); }

    // Lets go of a folder's handle and those below it, before the folder is removed.
    void forget (const std::wstring& relativeFolder);

private:
    explicit InstallTree (std::unique_ptr<FolderHandle> root) : root_ (std::move (root)) {}

    const FolderHandle* _folder (const std::wstring& relativeFolder, bool make);

    std::unique_ptr<FolderHandle> root_;
    std::unordered_map<std::wstring, std::unique_ptr<FolderHandle>> folders_;
    std::unordered_map<std::wstring, std::unordered_set<std::wstring>> names_;
};

// Makes the install folder and each missing folder above it, each through the one above. Outside
// the system's programs folders the folders made get the programs folder's rights, so that the
// install folder is no one's but the administrators' to change even where users may write (a
// second volume's root). False if a folder could not be made.
bool makeInstallFolder (const std::wstring& installFolder);
