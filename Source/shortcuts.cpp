/*
 * Renews the taskbar pin, the desktop link and the start-menu link, removes links named after an
 * older product word, and deletes an oversized browser cache. Each step gets its folder from the
 * platform, builds the link's path with the small helpers and then acts on it. Removing the old
 * links has to come before creating the start-menu link, since both work in the same folder.
 */
#include "installer.h"

#include "fileops.h"
#include "installsettings.h"
#include "shellfolders.h"
#include "shelllink.h"
#include "twpath.h"
#include "twversion.h"

#include <cstdint>

// The finishing steps that bring the user's shell in line with the installation. Nothing here is
// reported: a folder the shell cannot supply skips the step, a failed link or deletion leaves
// things as they were.
namespace
{
constexpr uint64_t kBrowserCacheLimit = 209715200; // 200 MiB

const wchar_t* const kTaskbarPinFolder = L"Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar";

// Backslashes in the relative part become the platform's separator, so one literal serves both
// systems: "a\\b" below "/home/u" gives "/home/u/a/b" where the separator is "/". The folder part
// is taken as it is.
std::wstring join (std::wstring folder, const std::wstring& relative)
{
    folder += kTwPathSeparator;
    for (const wchar_t c : relative)
        folder += c == L'\\' ? kTwPathSeparator : c;
    return folder;
}

std::wstring linkName (const std::wstring& word)
{
    return word + kShortcutSuffix;
}

std::wstring startMenuFolder (const std::wstring& programs)
{
    return join (programs, L"Brannock\\Tarnwick");
}
} // namespace

void InstallerApp::refreshTaskbarPin()
{
    std::wstring roaming;
    if (! roamingDataFolder (roaming))
        return;
    const std::wstring pin = join (join (roaming, kTaskbarPinFolder), linkName (L"TarnwickBrowser"));
    if (! pathExists (pin))
        return; // the installer never pins the browser itself

    // The browser lies in a folder named after its version, so an existing pin has to be rewritten
    // to point at the new one.
    const std::wstring versionFolder = installPath + kTwPathSeparator + versionToString (InstallSettings::getVersion());
    const std::wstring target = versionFolder + kTwPathSeparator + kBrowserExecutableName;
    createShortcut (target, L"", pin, L"Varnholt", versionFolder, target);
}

void InstallerApp::cleanBrowserCache()
{
    const std::wstring folder = userDataPath() + kTwPathSeparator + L"qcefcache";
    uint64_t size = 0;
    directorySize (folder, size);
    // Only a cache above the limit goes: 209715200 bytes are kept, 209715201 are deleted.
    if (size > kBrowserCacheLimit)
        shellDeletePath (folder);
}

void InstallerApp::removeLegacyShortcuts (const std::wstring& productWord)
{
    std::wstring desktop;
    if (desktopFolder (desktop))
    {
        const std::wstring link = join (desktop, linkName (productWord));
        if (pathExists (link))
            deletePlainFile (link);
    }

    std::wstring programs;
    if (programsFolder (programs))
    {
        const std::wstring folder = startMenuFolder (programs);
        // The old link marks the folder as a leftover, and the whole folder is deleted, with
        // whatever else is in it.
        if (pathExists (join (folder, linkName (productWord))))
            shellDeletePath (folder);
    }

    std::wstring startup;
    if (commonStartupFolder (startup))
    {
        const std::wstring link = join (startup, linkName (productWord));
        if (pathExists (link))
            deletePlainFile (link);
    }
}

void InstallerApp::createDesktopShortcut()
{
    std::wstring desktop;
    if (! desktopFolder (desktop))
        return;
    const std::wstring link = join (desktop, linkName (L"Varnholt"));

    // After an earlier installation the link is made again only if the user kept it.
    if (! currentVersion.empty() && currentVersion != L"0.0.0")
    {
        std::wstring target;
        // A failure is a negative HRESULT. A link the user deleted cannot be resolved, so it is
        // not brought back; the target itself is not used.
        if (resolveShortcut (link, target) < 0)
            return;
    }
    createShortcut (productExePath(), L"", link, L"Varnholt", installPath, productExePath());
}

void InstallerApp::createStartMenuShortcut()
{
    std::wstring programs;
    if (! programsFolder (programs))
        return;
    const std::wstring folder = startMenuFolder (programs);
    // The shell supplies only the programs folder; the two levels below it may not exist yet, and
    // the link needs them.
    ensureDirectory (folder);
    createShortcut (productExePath(), L"", join (folder, linkName (L"Varnholt")), L"Varnholt", installPath, productExePath());
}
