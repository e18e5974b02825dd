#include "filesystem.h"

#include "descriptorio_linux.h"
#include "twpath.h"
#include "twstring.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string narrow (const std::wstring& path)
{
    return toUtf8 (path);
}

// Files to delete when the process ends.
struct PendingDeletions
{
    std::mutex mutex;
    std::vector<std::string> paths;

    // Runs at a normal exit, as the list is a function's static object; a process killed by a
    // signal leaves the files behind.
    ~PendingDeletions()
    {
        for (const auto& path : paths)
            unlink (path.c_str());
    }
};

PendingDeletions& pendingDeletions()
{
    static PendingDeletions pending;
    return pending;
}

// Kept apart from errno, which later library calls may overwrite. A success does not reset it, so
// it means something only after a failure.
thread_local int lastError = 0;

// Must directly follow the system call, before anything else can change errno.
bool remember (bool succeeded)
{
    if (! succeeded)
        lastError = errno;
    return succeeded;
}
} // namespace

int createDirectoryTree (const std::wstring& path)
{
    // Like the shell, only full paths.
    const int result = path.empty() || path[0] != L'/' ? EINVAL : ensureDirectory (path);
    // Here 1 is a special result, not an errno value, and is passed on as EEXIST.
    if (result == 1)
        return lastError = EEXIST;
    if (result != 0)
        lastError = result;
    return result;
}

std::wstring removeFileSpec (const std::wstring& path)
{
    std::wstring result = path;
    const size_t separator = result.rfind (L'/');
    if (separator == std::wstring::npos)
        return {};
    // The root keeps its slash: "/a" gives "/", while "/a/b" gives "/a".
    if (separator == 0)
        return L"/";
    result.erase (separator);
    return result;
}

bool deletePlainFile (const std::wstring& path)
{
    return remember (unlink (narrow (path).c_str()) == 0);
}

bool movePlainFile (const std::wstring& from, const std::wstring& to)
{
    // Like MoveFileW, an existing destination is not replaced.
    struct stat info
    {};
    if (lstat (narrow (to).c_str(), &info) == 0)
    {
        lastError = EEXIST;
        return false;
    }
    return remember (rename (narrow (from).c_str(), narrow (to).c_str()) == 0);
}

int shellRename (const std::wstring& from, const std::wstring& to)
{
    return movePlainFile (from, to) ? 0 : lastError;
}

bool removeEmptyFolder (const std::wstring& path)
{
    return remember (rmdir (narrow (path).c_str()) == 0);
}

uint32_t lastErrorCode()
{
    return static_cast<uint32_t> (lastError);
}

void deleteAtRestart (const std::wstring& path)
{
    auto& pending = pendingDeletions();
    std::lock_guard<std::mutex> guard (pending.mutex);
    pending.paths.push_back (narrow (path));
}

bool deleteAtSystemRestart (const std::wstring&)
{
    return false;
}

FreeSpaceError freeSpaceForCaller (const std::wstring& path, uint64_t& bytes)
{
    bytes = 0;
    struct statvfs volume
    {};
    if (statvfs (narrow (path).c_str(), &volume) == 0)
    {
        bytes = static_cast<uint64_t> (volume.f_bavail) * volume.f_frsize;
        return FreeSpaceError::None;
    }
    if (errno == ENOENT || errno == ENOTDIR)
        return FreeSpaceError::PathNotFound;
    if (errno == ENAMETOOLONG || errno == EINVAL)
        return FreeSpaceError::InvalidName;
    return FreeSpaceError::Other;
}

std::wstring beyondLengthLimit (const std::wstring& path)
{
    return path;
}

std::wstring fileNameKey (std::wstring name)
{
    return name;
}

bool listDirectory (const std::wstring& folder, const std::wstring& pattern,
                    const std::function<void (const std::wstring& name, bool isDirectory)>& visit)
{
    const std::string path = narrow (folder);
    DIR* directory = opendir (path.c_str());
    if (directory == nullptr)
        return remember (false);

    const std::string match = narrow (pattern);
    errno = 0;
    while (const dirent* entry = readdir (directory))
    {
        if (fnmatch (match.c_str(), entry->d_name, 0) != 0 && std::string (entry->d_name) != "." && std::string (entry->d_name) != "..")
            continue;
        bool isDirectory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN)
        {
            struct stat info
            {};
            isDirectory = lstat ((path + "/" + entry->d_name).c_str(), &info) == 0 && S_ISDIR (info.st_mode);
        }
        visit (utf8ToWide (entry->d_name), isDirectory);
        errno = 0;
    }
    const bool complete = errno == 0;
    remember (complete);
    closedir (directory);
    return complete;
}
