/*
 * Asks Windows for each folder through two helpers, one taking the older CSIDL numbers and one the
 * known-folder identifiers. Both write the path only on success, which the functions returning
 * bool pass straight on. Those returning a string have no failure result, so their callers must
 * allow for an empty one.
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
    const HRESULT result = SHGetKnownFolderPath (id, 0, nullptr, &folder);
    if (SUCCEEDED (result) && folder != nullptr)
        path = folder;
    // The shell allocates this string and the caller must free it, also after a failed call; the
    // path holds its own copy by now.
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
    const DWORD length = GetEnvironmentVariableW (L"TEMP", buffer, MAX_PATH);
    // A value that fits returns its length without the terminator, one that does not returns the
    // size needed with it: 259 characters give 259 and are used, 260 give 261 and fall through.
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
        // The size test comes first so that the comparison and the index stay inside path. For
        // "C:\Program Files" (16 characters) the character at index 16 must be a separator, which
        // keeps "C:\Program Files (x86)\A" from matching this folder; it matches the other one.
        // Case is ignored.
        if (knownFolder (id, folder) && ! folder.empty() && path.size() > folder.size() + 1
            && CompareStringOrdinal (path.c_str(), static_cast<int> (folder.size()), folder.c_str(), static_cast<int> (folder.size()), TRUE) == CSTR_EQUAL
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
    return knownFolder (FOLDERID_Programs, path);
}

bool commonStartupFolder (std::wstring& path)
{
    return knownFolder (FOLDERID_CommonStartup, path);
}

bool roamingDataFolder (std::wstring& path)
{
    return specialFolder (CSIDL_APPDATA, true, path);
}
