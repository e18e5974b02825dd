#pragma once

#include <string>

class FolderHandle;

// Shell links: Windows .lnk files through the shell's link object; on Linux freedesktop .desktop
// entries (Name the description, else the target's file name; Exec the quoted target and the
// arguments, Path the working directory, Icon the icon: a path, or a name in the icon theme).
// Results are 0 or positive on success, negative on failure.

// Writes one link file under a name of a folder held open, replacing an existing one: written
// beside the name and renamed over it, so a link (or another file's second name) planted at the
// name is replaced, never written through. The description, working directory and icon are set
// only when not empty; the icon index is 0.
int createShortcut (const FolderHandle& folder, const std::wstring& name, const std::wstring& target, const std::wstring& arguments,
                    const std::wstring& description, const std::wstring& workingDirectory, const std::wstring& iconPath);
// The same by the link's full path, its folder opened as it is (the folders above it may be links).
int createShortcut (const std::wstring& target, const std::wstring& arguments, const std::wstring& linkPath, const std::wstring& description,
                    const std::wstring& workingDirectory, const std::wstring& iconPath);

// Loads and resolves an existing link without any user interface; on success target holds the
// link's target path (at most 259 characters on Windows).
int resolveShortcut (const std::wstring& linkPath, std::wstring& target);

// Tells the desktop shell that a link, or a folder of links, was made or removed, so that the
// desktop and the start menu show the change at once instead of after Explorer restarts
// (SHChangeNotify). createShortcut does this for the links it writes. Linux desktops watch their
// folders themselves: nothing to do there.
enum class ShellChange
{
    Created,
    Deleted,
    FolderDeleted,
};
void notifyShellChange (ShellChange change, const std::wstring& path);
