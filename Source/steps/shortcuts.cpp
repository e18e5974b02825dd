#include "shortcuts.h"

#include "autostartlink.h"
#include "filesystem.h"
#include "finishinginputs.h"
#include "folderhandle.h"
#include "productfacts.h"
#include "producticon.h"
#include "shellfolders.h"
#include "shelllink.h"
#include "twdesktopaccount.h"
#include "twpath.h"

#include <cstdint>

namespace
{
std::wstring linkName (const std::wstring& word)
{
    return word + kShortcutSuffix;
}

// The links go into the user's own folders, which the user may change while the installer works
// there with administrator rights: each is reached through handles of the folders above it and no
// link planted on the way is followed (a link at a folder's name leaves the work undone). The
// folders are the desktop user's, and every step in them is done as that user (TwAsDesktopUser).
std::unique_ptr<FolderHandle> userFolder (const std::wstring& root, const std::wstring& relative, bool make)
{
    FolderHandle::Status status = FolderHandle::Status::Failed;
    return FolderHandle::openBelow (root, relative, make, status);
}

// A link to the product, with the display name as its description.
void linkToProduct (const FinishingInputs& inputs, const FolderHandle& folder, const std::wstring& name)
{
    const std::wstring target = productExecutablePath (inputs.installPath);
    createShortcut (folder, name, target, L"", product::kDisplayName, inputs.installPath, productIconFor (target));
}

// Removes a link of a folder (a link planted at its name goes itself).
void removeLink (const std::wstring& root, const std::wstring& name)
{
    const std::unique_ptr<FolderHandle> folder = userFolder (root, L"", false);
    if (folder != nullptr && folder->kindOf (name) != FolderHandle::Kind::Missing && folder->removeFile (name))
        notifyShellChange (ShellChange::Deleted, joinPath (root, name));
}
} // namespace

void refreshTaskbarPin (const FinishingInputs& inputs)
{
    const TwAsDesktopUser asUser;
    std::wstring roaming;
    if (! roamingDataFolder (roaming))
        return;
    const std::unique_ptr<FolderHandle> pins = userFolder (roaming, product::kTaskbarPinFolder, false);
    const std::wstring pin = linkName (product::kBrowserLinkWord);
    if (pins == nullptr || pins->kindOf (pin) != FolderHandle::Kind::File)
        return; // the installer never pins the browser itself

    const std::wstring versionFolder = joinPath (inputs.installPath, inputs.version);
    const std::wstring target = joinPath (versionFolder, product::kBrowserExecutableName);
    createShortcut (*pins, pin, target, L"", product::kDisplayName, versionFolder, productIconFor (target));
}

void cleanBrowserCache()
{
    const TwAsDesktopUser asUser;
    if (localAppDataPath().empty())
        return; // no user's folders (a run for nobody)
    const std::wstring folder = joinPath (userDataPath(), product::kBrowserCacheFolder);
    uint64_t size = 0;
    directorySize (folder, size);
    if (size <= product::kBrowserCacheLimit)
        return;
    // Removed through handles, each level's names inside the level: a link planted in the cache
    // (or on its way) is removed itself, never what it leads to.
    std::wstring data;
    for (const std::wstring& name : userDataFolderNames())
        data = joinPath (data, name);
    if (const std::unique_ptr<FolderHandle> parent = userFolder (localAppDataPath(), data, false))
        parent->removeTree (product::kBrowserCacheFolder);
}

void removeLegacyShortcuts (const std::wstring& word)
{
    {
        const TwAsDesktopUser asUser;
        std::wstring desktop;
        if (desktopFolder (desktop))
            removeLink (desktop, linkName (word));

        std::wstring programs;
        if (programsFolder (programs))
        {
            const std::unique_ptr<FolderHandle> company = userFolder (programs, product::kCompanyWord, false);
            FolderHandle::Status status = FolderHandle::Status::Failed;
            const std::unique_ptr<FolderHandle> folder = company != nullptr ? company->child (product::kProductWord, status) : nullptr;
            if (folder != nullptr && folder->kindOf (linkName (word)) != FolderHandle::Kind::Missing && company->removeTree (product::kProductWord))
                notifyShellChange (ShellChange::FolderDeleted, folder->path());
        }
    }

    // The all-users startup folder is the machine's: left to the process's own account.
    std::wstring startup;
    if (commonStartupFolder (startup))
        removeLink (startup, linkName (word));
}

void createDesktopShortcut (const FinishingInputs& inputs)
{
    const TwAsDesktopUser asUser;
    std::wstring desktop;
    if (! desktopFolder (desktop))
        return;
    const std::unique_ptr<FolderHandle> folder = userFolder (desktop, L"", false);
    const std::wstring name = linkName (product::kDisplayName);
    if (folder == nullptr)
        return;

    // After an earlier installation the link is made again only if the user kept it (a link
    // planted at its name is no link the installer made).
    if (! inputs.currentVersion.empty() && inputs.currentVersion != L"0.0.0")
    {
        std::wstring target;
        if (folder->kindOf (name) != FolderHandle::Kind::File || resolveShortcut (joinPath (desktop, name), target) < 0)
            return;
    }
    linkToProduct (inputs, *folder, name);
}

void createStartMenuShortcut (const FinishingInputs& inputs)
{
    const TwAsDesktopUser asUser;
    std::wstring programs;
    if (! programsFolder (programs))
        return;
    if (const std::unique_ptr<FolderHandle> folder = userFolder (programs, joinPath (product::kCompanyWord, product::kProductWord), true))
        linkToProduct (inputs, *folder, linkName (product::kDisplayName));
}

void updateAutostartLink (const FinishingInputs& inputs, bool autostart)
{
    if (! autostart)
    {
        removeAutostartLink();
        return;
    }
    const std::wstring target = productExecutablePath (inputs.installPath);
    // The record's argument text begins with the blank that follows its quoted path.
    std::wstring arguments = product::kAutostartArgument;
    arguments.erase (0, arguments.find_first_not_of (L' '));
    writeAutostartLink (target, arguments, product::kDisplayName, productIconFor (target));
}
