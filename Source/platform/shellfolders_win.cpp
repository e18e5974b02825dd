#include "shellfolders.h"

#include "twdesktopaccount.h"
#include "twdesktoptoken_win.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <userenv.h>

const wchar_t* const kShortcutSuffix = L".lnk";

namespace
{
// A folder of the desktop user's (twdesktopaccount.h): asked with that user's token, and made (if
// missing) as that user.
HANDLE userToken()
{
    return static_cast<HANDLE> (twDesktopUserToken());
}

bool specialFolder (int csidl, bool create, std::wstring& path)
{
    if (twDesktopAccount() == TwDesktopAccount::Nobody)
        return false;
    wchar_t buffer[MAX_PATH] = {};
    const TwAsDesktopUser asUser;
    if (FAILED (SHGetFolderPathW (nullptr, csidl | (create ? CSIDL_FLAG_CREATE : 0), userToken(), SHGFP_TYPE_CURRENT, buffer)))
        return false;
    path = buffer;
    return true;
}

// The user's own folder (with the user's token) or the machine's (token null).
bool knownFolder (REFKNOWNFOLDERID id, HANDLE token, std::wstring& path)
{
    wchar_t* folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath (id, 0, token, &folder);
    if (SUCCEEDED (result) && folder != nullptr)
        path = folder;
    CoTaskMemFree (folder);
    return SUCCEEDED (result) && folder != nullptr;
}
} // namespace

std::wstring tempFolderPath()
{
    wchar_t buffer[MAX_PATH] = {};
    GetTempPathW (MAX_PATH, buffer);
    return buffer;
}

std::wstring temporaryEntryFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    // Another desktop user's TEMP is read from that user's environment, not this process's.
    if (const HANDLE token = userToken())
    {
        if (ExpandEnvironmentStringsForUserW (token, L"%TEMP%", buffer, MAX_PATH) && buffer[0] != L'\0' && buffer[0] != L'%')
            return buffer;
        buffer[0] = L'\0';
    }
    const DWORD length = GetEnvironmentVariableW (L"TEMP", buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        return std::wstring (buffer, length);
    // Without the variable the entries would land in the root of the current drive.
    std::wstring path = tempFolderPath();
    if (! path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

std::wstring programFilesPath()
{
    wchar_t buffer[MAX_PATH] = {};
    // The 32-bit programs folder, where the product has always been installed.
    SHGetSpecialFolderPathW (nullptr, buffer, CSIDL_PROGRAM_FILESX86, FALSE);
    return buffer;
}

bool belowProgramsFolders (const std::wstring& path)
{
    for (const KNOWNFOLDERID& id : { FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86 })
    {
        std::wstring folder;
        if (knownFolder (id, nullptr, folder) && ! folder.empty() && path.size() > folder.size() + 1
            && CompareStringOrdinal (path.c_str(), static_cast<int> (folder.size()), folder.c_str(), static_cast<int> (folder.size()), TRUE)
                   == CSTR_EQUAL
            && (path[folder.size()] == L'\\' || path[folder.size()] == L'/'))
            return true;
    }
    return false;
}

bool desktopFolder (std::wstring& path)
{
    return specialFolder (CSIDL_DESKTOP, false, path);
}

bool programsFolder (std::wstring& path)
{
    return twDesktopAccount() != TwDesktopAccount::Nobody && knownFolder (FOLDERID_Programs, userToken(), path);
}

bool commonStartupFolder (std::wstring& path)
{
    return knownFolder (FOLDERID_CommonStartup, nullptr, path);
}

bool roamingDataFolder (std::wstring& path)
{
    return specialFolder (CSIDL_APPDATA, true, path);
}
