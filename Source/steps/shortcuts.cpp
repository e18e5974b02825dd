#include "shortcuts.h"

#include "autostartlink.h"
#include "filesystem.h"
#include "finishinginputs.h"
#include "productfacts.h"
#include "producticon.h"
#include "shellfolders.h"
#include "shelllink.h"
#include "twpath.h"

#include <cstdint>

namespace
{
std::wstring linkName (const std::wstring& word)
{
    return word + kShortcutSuffix;
}

std::wstring startMenuFolder (const std::wstring& programs, const FinishingInputs& inputs)
{
    return joinPath (joinPath (programs, inputs.companyName), inputs.productName);
}

// A link to the product, with the display name as its description.
void linkToProduct (const FinishingInputs& inputs, const std::wstring& link)
{
    const std::wstring target = productExecutablePath (inputs.installPath);
    createShortcut (target, L"", link, inputs.displayName, inputs.installPath, productIconFor (target));
}
} // namespace

void refreshTaskbarPin (const FinishingInputs& inputs)
{
    std::wstring roaming;
    if (! roamingDataFolder (roaming))
        return;
    const std::wstring pins = joinPath (roaming, withNativeSeparators (product::kTaskbarPinFolder));
    const std::wstring pin = joinPath (pins, linkName (product::kBrowserLinkWord));
    if (! pathExists (pin))
        return; // the installer never pins the browser itself

    const std::wstring versionFolder = joinPath (inputs.installPath, inputs.version);
    const std::wstring target = joinPath (versionFolder, product::kBrowserExecutableName);
    createShortcut (target, L"", pin, inputs.displayName, versionFolder, productIconFor (target));
}

void cleanBrowserCache()
{
    const std::wstring folder = joinPath (userDataPath(), product::kBrowserCacheFolder);
    uint64_t size = 0;
    directorySize (folder, size);
    if (size > product::kBrowserCacheLimit)
        shellDeletePath (folder);
}

void removeLegacyShortcuts (const FinishingInputs& inputs)
{
    const std::wstring& productWord = inputs.productName;
    std::wstring desktop;
    if (desktopFolder (desktop))
    {
        const std::wstring link = joinPath (desktop, linkName (productWord));
        if (pathExists (link) && deletePlainFile (link))
            notifyShellChange (ShellChange::Deleted, link);
    }

    std::wstring programs;
    if (programsFolder (programs))
    {
        const std::wstring folder = startMenuFolder (programs, inputs);
        if (pathExists (joinPath (folder, linkName (productWord))))
        {
            shellDeletePath (folder);
            notifyShellChange (ShellChange::FolderDeleted, folder);
        }
    }

    std::wstring startup;
    if (commonStartupFolder (startup))
    {
        const std::wstring link = joinPath (startup, linkName (productWord));
        if (pathExists (link) && deletePlainFile (link))
            notifyShellChange (ShellChange::Deleted, link);
    }
}

void createDesktopShortcut (const FinishingInputs& inputs)
{
    std::wstring desktop;
    if (! desktopFolder (desktop))
        return;
    const std::wstring link = joinPath (desktop, linkName (inputs.displayName));

    // After an earlier installation the link is made again only if the user kept it.
    if (! inputs.currentVersion.empty() && inputs.currentVersion != L"0.0.0")
    {
        std::wstring target;
        if (resolveShortcut (link, target) < 0)
            return;
    }
    linkToProduct (inputs, link);
}

void createStartMenuShortcut (const FinishingInputs& inputs)
{
    std::wstring programs;
    if (! programsFolder (programs))
        return;
    const std::wstring folder = startMenuFolder (programs, inputs);
    ensureDirectory (folder);
    linkToProduct (inputs, joinPath (folder, linkName (inputs.displayName)));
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
    writeAutostartLink (target, arguments, inputs.displayName, productIconFor (target));
}
