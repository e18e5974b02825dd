#include "shellfolders.h"

#include "twpath.h"
#include "twstring.h"
#include "twuserfolders.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

const wchar_t* const kShortcutSuffix = L".desktop";

namespace
{
bool isDirectory (const std::wstring& path)
{
    struct stat info
    {};
    return ! path.empty() && stat (toUtf8 (path).c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

// XDG_DESKTOP_DIR from user-dirs.dirs: a line XDG_DESKTOP_DIR="$HOME/Desktop" or "/abs/path".
std::wstring configuredDesktop (const std::wstring& home)
{
    const std::wstring config = twConfigHome();
    if (config.empty())
        return {};
    // A missing file ends the loop at once, and the empty result sends desktopFolder to its
    // default.
    std::ifstream in (toUtf8 (config + L"/user-dirs.dirs"));
    std::string line;
    std::wstring folder;
    while (std::getline (in, line))
    {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        if (line.compare (0, key.size(), key) != 0)
            continue;
        const size_t end = line.find ('"', key.size());
        if (end == std::string::npos)
            continue;
        std::wstring value = utf8ToWide (line.substr (key.size(), end - key.size()));
        // With home /home/ann, "$HOME/Desktop" becomes "/home/ann/Desktop"; "$HOMEX/a" is not
        // expanded and then fails the leading-slash test.
        if (value.compare (0, 5, L"$HOME") == 0 && (value.size() == 5 || value[5] == L'/'))
            value = home + value.substr (5);
        if (! value.empty() && value[0] == L'/')
            folder = value; // the last assignment counts, as in the shell
    }
    // Without trailing slashes, "$HOME/" can compare equal to home in desktopFolder.
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    return folder;
}
} // namespace

std::wstring tempFolderPath()
{
    const char* folder = std::getenv ("TMPDIR");
    // An unset, empty or relative TMPDIR gives /tmp, so the path is never empty when back() reads
    // it.
    std::wstring path = utf8ToWide (folder != nullptr && folder[0] == '/' ? folder : "/tmp");
    if (path.back() != L'/')
        path += L'/';
    return path;
}

std::wstring temporaryEntryFolder()
{
    std::wstring path = tempFolderPath();
    // A lone "/" is kept, since removing it would leave an empty path.
    if (path.size() > 1)
        path.pop_back();
    return path;
}

std::wstring programFilesPath()
{
    return geteuid() == 0 ? twSystemFolder (L"/opt") : localAppDataPath();
}

bool belowProgramsFolders (const std::wstring& path)
{
    // The closing slash is part of the comparison: "/opt" itself and "/optional/x" do not match.
    return path.compare (0, 5, L"/opt/") == 0 || path.compare (0, 5, L"/usr/") == 0;
}

bool desktopFolder (std::wstring& path)
{
    const std::wstring home = twHomeFolder();
    std::wstring folder = configuredDesktop (home);
    if (folder.empty() && ! home.empty())
        folder = home + L"/Desktop";
    // A desktop set to the home folder itself means "no desktop", as for the desktop environments.
    if (folder == home || ! isDirectory (folder))
        return false;
    path = folder;
    return true;
}

bool programsFolder (std::wstring& path)
{
    const std::wstring data = twDataHome();
    if (data.empty())
        return false;
    path = data + L"/applications";
    return true;
}

bool commonStartupFolder (std::wstring& path)
{
    path = twSystemFolder (L"/etc/xdg/autostart");
    return true;
}

bool roamingDataFolder (std::wstring& path)
{
    const std::wstring config = twConfigHome();
    if (config.empty() || ensureDirectory (config) > 1)
        return false;
    path = config;
    return true;
}
