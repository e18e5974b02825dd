#include "durablefile.h"

#include "descriptorio_linux.h"
#include "twstring.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
bool syncFolderOf (const std::string& path)
{
    const size_t separator = path.rfind ('/');
    const std::string folder = separator == std::string::npos ? "." : separator == 0 ? "/" : path.substr (0, separator);
    const int handle = open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool synced = fsync (handle) == 0;
    close (handle);
    return synced;
}

// Writes and flushes through an open file, then closes it.
bool writeAndClose (int file, const std::string& bytes)
{
    bool ok = writeAll (file, bytes) && fsync (file) == 0;
    if (close (file) != 0)
        ok = false;
    return ok;
}
} // namespace

bool createDurableFile (const std::wstring& path, const std::string& bytes)
{
    const std::string name = toUtf8 (path);
    const int file = open (name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    // A new file is found again only if its folder entry is on the disk too.
    if (writeAndClose (file, bytes) && syncFolderOf (name))
        return true;
    unlink (name.c_str()); // made, but not whole (a full volume) or not surely on the disk
    return false;
}

bool appendDurably (const std::wstring& path, const std::string& bytes)
{
    const int file = open (toUtf8 (path).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    return file >= 0 && writeAndClose (file, bytes);
}

bool readWholeFile (const std::wstring& path, std::string& bytes)
{
    bytes.clear();
    const int file = open (toUtf8 (path).c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const bool read = readAll (file, bytes);
    close (file);
    return read;
}

bool makeFilesDurable (const std::wstring& folder, const std::vector<std::wstring>&)
{
    const int handle = open (toUtf8 (folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool synced = syncfs (handle) == 0;
    close (handle);
    return synced;
}
