/*
 * Answers path questions and does folder work through the Windows API: where the executable and
 * the data folders are, whether a path exists, and how to create, delete or measure a folder. The
 * data folder lookups depend on the desktop account: with a user, the folder is looked up with
 * that user's token; with none, only logBaseFolder() still gives one, from the process's own
 * account. Both return their path without a trailing separator, ready for a name to be joined on.
 */
#include "twpath.h"

#include "twdesktopaccount.h"
#include "twdesktoptoken_win.h"
#include "twstring.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

std::wstring moduleFilePath()
{
    // A path longer than the buffer is cut without notice: the buffer grows until it fits.
    std::wstring path (MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = GetModuleFileNameW (nullptr, path.data(), static_cast<DWORD> (path.size()));
        // A cut path returns the full buffer size, so only a smaller length proves that it fitted;
        // the buffer goes from 260 to 520 to 1040 and on. A failed call returns 0 and gives an
        // empty path.
        if (length < path.size())
            return path.substr (0, length);
        path.resize (path.size() * 2);
    }
}

std::wstring localAppDataPath()
{
    if (twDesktopAccount() == TwDesktopAccount::Nobody)
        return {};
    wchar_t buffer[MAX_PATH] = {};
    // The desktop user's folder, made (if missing) as that user.
    const TwAsDesktopUser asUser;
    if (FAILED (SHGetFolderPathW (nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, static_cast<HANDLE> (twDesktopUserToken()), SHGFP_TYPE_CURRENT,
                                  buffer)))
        return {};
    std::wstring path (buffer);
    while (! path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

std::wstring logBaseFolder()
{
    if (twDesktopAccount() != TwDesktopAccount::Nobody)
        return localAppDataPath();
    // No user's: the process's own account's folder (the system account's own profile).
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED (SHGetFolderPathW (nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return {};
    std::wstring path (buffer);
    while (! path.empty() && path.back() == L'\\')
        path.pop_back();
    return path;
}

bool pathExists (const std::wstring& path)
{
    // Any failure to read the attributes, refused access included, counts as not existing.
    return GetFileAttributesW (path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int ensureDirectory (const std::wstring& path)
{
    // Tested first to give the fixed result 1; an ordinary file at the path gives it too. The call
    // below returns 0 on success.
    if (pathExists (path))
        return 1;
    return SHCreateDirectoryExW (nullptr, path.c_str(), nullptr);
}

void shellDeletePath (const std::wstring& path)
{
    // The shell reads a list of paths that ends with two zeros.
    std::wstring from = path;
    // This is the first zero and c_str() supplies the second; without it the shell would read the
    // memory behind as more paths to delete.
    from.push_back (L'\0');

    SHFILEOPSTRUCTW operation {};
    operation.hwnd = nullptr;
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.pTo = nullptr;
    // FOF_ALLOWUNDO is not among the flags, so nothing is asked to go to the recycle bin.
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI; // 0x0414
    SHFileOperationW (&operation);
}

void directorySize (const std::wstring& path, uint64_t& size)
{
    if (! pathExists (path))
        return;

    WIN32_FIND_DATAW entry {};
    const HANDLE find = FindFirstFileW ((path + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;

    do
    {
        const std::wstring name (entry.cFileName);
        // Following these two would walk the same folder or its parent again without end. In this
        // do loop, continue still goes through FindNextFileW, so the walk moves on.
        if (name == L"." || name == L"..")
            continue;
        // Caught for each entry, so that one failure neither stops the walk nor skips FindClose.
        try
        {
            const bool isDirectory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool isLink = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (isDirectory && isLink)
                continue; // a junction or directory link: its files live elsewhere
            if (isDirectory)
                directorySize (path + L"\\" + name, size);
            else
                size += (static_cast<uint64_t> (entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
        }
        catch (const std::exception& error)
        {
            std::printf ("%s\n", error.what());
        }
    } while (FindNextFileW (find, &entry));

    FindClose (find);
}
