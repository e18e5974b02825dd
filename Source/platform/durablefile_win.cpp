/*
 * Writes bytes so that they have reached the disk before success is reported, and reads files
 * back, each call opening and closing its own Win32 handles. Creating and appending share one
 * helper and differ only in access right and disposition. Reading is plain cached input, and the
 * last function flushes files that were written earlier by other means.
 */
#include "durablefile.h"

#include <algorithm>
#include <windows.h>

namespace
{
bool writeDurably (const std::wstring& path, const std::string& bytes, DWORD access, DWORD disposition)
{
    // Written through the cache, then flushed: NTFS logs the new entry together with its metadata.
    const HANDLE file = CreateFileW (path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size())
    {
        DWORD written = 0;
        // At most 1 MiB per call, so the count fits a DWORD whatever the size: 2.5 MiB goes out as
        // 1, 1 and 0.5 MiB. Empty input skips the loop and is only flushed.
        const DWORD chunk = static_cast<DWORD> (std::min<size_t> (bytes.size() - done, 1u << 20));
        ok = WriteFile (file, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
        done += written;
    }
    ok = ok && FlushFileBuffers (file);
    CloseHandle (file);
    // Only a file this call made is deleted, and only after its handle is closed, because the
    // handle does not share deletion. A failed append leaves the file in place, possibly with part
    // of the new bytes.
    if (! ok && disposition == CREATE_NEW)
        DeleteFileW (path.c_str()); // made, but not whole (a full volume)
    return ok;
}
} // namespace

bool createDurableFile (const std::wstring& path, const std::string& bytes)
{
    return writeDurably (path, bytes, GENERIC_WRITE, CREATE_NEW);
}

bool appendDurably (const std::wstring& path, const std::string& bytes)
{
    // Append access without general write access makes the system put each write at the end of the
    // file, so no seek is needed.
    return writeDurably (path, bytes, FILE_APPEND_DATA, OPEN_EXISTING);
}

bool readWholeFile (const std::wstring& path, std::string& bytes)
{
    bytes.clear();
    const HANDLE file = CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[16384];
    DWORD got = 0;
    bool ok = true;
    // A successful read of 0 bytes is the end of the file. A failed read also ends the loop, with
    // ok false and the bytes read so far left in the result.
    while ((ok = ReadFile (file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
        bytes.append (buffer, got);
    CloseHandle (file);
    return ok;
}

bool makeFilesDurable (const std::wstring&, const std::vector<std::wstring>& files)
{
    // Flushing the whole volume needs a volume handle, which only administrators may open; each
    // file is flushed on its own instead.
    bool ok = true;
    // A file that fails does not stop the loop: the others are still flushed, and the result is
    // false.
    for (const std::wstring& path : files)
    {
        const HANDLE file = CreateFileW (path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE || ! FlushFileBuffers (file))
            ok = false;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle (file);
    }
    return ok;
}
