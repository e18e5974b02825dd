/*
 * Asks the Windows shell for its folders through two helpers, one for CSIDL numbers and one for
 * known-folder ids. Both assign the caller's path only on success.
 */
#include "shellfolders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

const wchar_t* const kShortcutSuffix = L".lnk";

namespace
{
bool specialFolder (int csidl, bool create, std::wstring& path)
{
    wchar_t buffer[MAX_PATH] = {};
    if (! SHGetSpecialFolderPathW (nullptr, buffer, csidl, create ? TRUE : FALSE))
        return false;
    path = buffer;
    return true;
}

bool knownFolder (REFKNOWNFOLDERID id, std::wstring& path)
{
    wchar_t* folder = nullptr;
    // With flags 0 the folder is not created.
    const HRESULT result = SHGetKnownFolderPath (id, 0, nullptr, &folder);
    if (SUCCEEDED (result) && folder != nullptr)
        path = folder;
    // The shell's buffer must be freed whether or not the call succeeded; null is allowed here.
    CoTaskMemFree (folder);
    return SUCCEEDED (result) && folder != nullptr;
}
} // namespace

bool desktopFolder (std::wstring& path)
{
    return specialFolder (CSIDL_DESKTOP, false, path);
}

bool programsFolder (std::wstring& path)
{
    return knownFolder (FOLDERID_Programs, path);
}

bool commonStartupFolder (std::wstring& path)
{
    return knownFolder (FOLDERID_CommonStartup, path);
}

bool roamingDataFolder (std::wstring& path)
{
    // The one folder here that is created if missing.
    return specialFolder (CSIDL_APPDATA, true, path);
}
