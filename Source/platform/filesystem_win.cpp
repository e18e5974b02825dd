/*
 * Wraps Win32 and shell calls for making, renaming, deleting and listing files, and for adjusting
 * path text. Each call works from a path given afresh, and nothing stays open from one function to
 * the next. Results tell only success or a code; further detail lies in the thread's last-error
 * value, which lastErrorCode reads, so a caller must ask before another system call replaces it.
 */
#include "filesystem.h"

#include "ownedhandle_win.h"
#include "twpath.h"

#include <vector>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

int createDirectoryTree (const std::wstring& path)
{
    // SHCreateDirectory returns its error code, so the code is stored as the last error too, for
    // callers that ask lastErrorCode. A folder that already exists also gives a non-zero code.
    const int result = SHCreateDirectory (nullptr, path.c_str());
    if (result != ERROR_SUCCESS)
        SetLastError (static_cast<DWORD> (result));
    return result;
}

std::wstring removeFileSpec (const std::wstring& path)
{
    // Either separator divides a Windows path; the shell's helper knows only the backslash, and
    // only paths within the limit.
    const std::wstring native = withNativeSeparators (path);
    // From 260 characters on, the path and its closing zero no longer fit the buffer, so the text
    // is cut at the last backslash by hand.
    if (native.size() >= MAX_PATH)
    {
        const size_t separator = native.rfind (L'\\');
        return separator == std::wstring::npos ? std::wstring() : native.substr (0, separator);
    }
    wchar_t buffer[MAX_PATH] = {};
    lstrcpynW (buffer, native.c_str(), MAX_PATH);
    // Keeps the backslash of a root: "C:\a.txt" gives "C:\", while "C:\b\a.txt" gives "C:\b".
    PathRemoveFileSpecW (buffer);
    return buffer;
}

bool deletePlainFile (const std::wstring& path)
{
    return DeleteFileW (path.c_str()) != FALSE;
}

bool movePlainFile (const std::wstring& from, const std::wstring& to)
{
    return MoveFileW (from.c_str(), to.c_str()) != FALSE;
}

int shellRename (const std::wstring& from, const std::wstring& to)
{
    // Path lists end with two zeros: each path must fit 258 characters in a zeroed 260 buffer.
    if (from.size() >= MAX_PATH - 1 || to.size() >= MAX_PATH - 1)
    {
        SetLastError (ERROR_FILENAME_EXCED_RANGE);
        return ERROR_FILENAME_EXCED_RANGE;
    }
    wchar_t source[MAX_PATH] = {};
    wchar_t target[MAX_PATH] = {};
    // A count of 259 copies at most 258 characters and puts the zero at index 258 at the latest;
    // index 259 stays zero from the initialiser and ends the list.
    lstrcpynW (source, from.c_str(), MAX_PATH - 1);
    lstrcpynW (target, to.c_str(), MAX_PATH - 1);

    SHFILEOPSTRUCTW operation {};
    operation.wFunc = FO_RENAME;
    operation.pFrom = source;
    operation.pTo = target;
    operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI; // 0x0614
    return SHFileOperationW (&operation);
}

bool removeEmptyFolder (const std::wstring& path)
{
    return RemoveDirectoryW (path.c_str()) != FALSE;
}

uint32_t lastErrorCode()
{
    return GetLastError();
}

void deleteAtRestart (const std::wstring& path)
{
    deleteAtSystemRestart (path);
}

bool deleteAtSystemRestart (const std::wstring& path)
{
    // A null target with the delay flag asks for deletion at the next start, not for a move.
    return MoveFileExW (path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

FreeSpaceError freeSpaceForCaller (const std::wstring& path, uint64_t& bytes)
{
    ULARGE_INTEGER available {};
    ULARGE_INTEGER total {};
    ULARGE_INTEGER totalFree {};
    bytes = 0;
    if (GetDiskFreeSpaceExW (path.c_str(), &available, &total, &totalFree))
    {
        // The amount open to the calling user, which a disk quota can make smaller than totalFree.
        bytes = available.QuadPart;
        return FreeSpaceError::None;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND)
        return FreeSpaceError::PathNotFound;
    if (error == ERROR_INVALID_NAME)
        return FreeSpaceError::InvalidName;
    return FreeSpaceError::Other;
}

std::wstring beyondLengthLimit (const std::wstring& path)
{
    // The prefix turns off the system's reading of "/", "." and "..": such a path stays as it is
    // (and fails where it is too long).
    if (path.size() < MAX_PATH || path.compare (0, 4, L"\\\\?\\") == 0 || path.find (L'/') != std::wstring::npos
        || path.find (L"\\.\\") != std::wstring::npos || path.find (L"\\..\\") != std::wstring::npos)
        return path;
    // A network path loses its two leading backslashes: "\\server\share\x" becomes
    // "\\?\UNC\server\share\x".
    if (path.compare (0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + path.substr (2);
    return L"\\\\?\\" + path;
}

std::wstring fileNameKey (std::wstring name)
{
    // Upper-cases in place, so names that differ only in letter case give the same key.
    if (! name.empty())
        CharUpperBuffW (name.data(), static_cast<DWORD> (name.size()));
    return name;
}

bool listDirectory (const std::wstring& folder, const std::wstring& pattern,
                    const std::function<void (const std::wstring& name, bool isDirectory)>& visit)
{
    WIN32_FIND_DATAW entry {};
    const OwnedHandle find (FindFirstFileW ((folder + L"\\" + pattern).c_str(), &entry), FindClose);
    if (! find.valid())
        return false;
    // FindFirstFileW has already filled in the first entry, hence the test at the end. "." and
    // ".." reach the visitor too if the pattern matches them.
    do
        visit (entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    while (FindNextFileW (find.get(), &entry));
    // Read straight after the failed FindNextFileW, so nothing the visitor did can have changed
    // it.
    return GetLastError() == ERROR_NO_MORE_FILES;
}
