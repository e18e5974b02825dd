#include "twpath.h"

#include "twdesktopaccount.h"
#include "twstring.h"
#include "twuserfolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <exception>
#include <ftw.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{
std::string narrow (const std::wstring& path)
{
    return toUtf8 (path);
}

// 0 and 1 are the results "created" and "already there": an error number of 1 (EPERM, which a
// read-only system folder gives) is reported as EACCES, the other refusal, so that no caller takes a
// refused folder for an existing one.
int refusal (int error)
{
    return error == EPERM ? EACCES : error;
}

int makeDirectories (const std::string& path)
{
    std::string partial;
    size_t position = 0;
    while (position != std::string::npos)
    {
        position = path.find ('/', position + 1);
        partial = path.substr (0, position);
        if (partial.empty())
            continue;
        if (mkdir (partial.c_str(), 0755) != 0 && errno != EEXIST)
            return refusal (errno);
    }
    struct stat info
    {};
    if (stat (path.c_str(), &info) != 0)
        return refusal (errno);
    return S_ISDIR (info.st_mode) ? 0 : ENOTDIR;
}

// Called by nftw for each entry. remove() takes files and empty directories alike, and the
// depth-first order has visited a directory's contents before the directory itself.
int removeEntry (const char* path, const struct stat*, int, FTW*)
{
    ::remove (path);
    return 0; // keep going; failures are not reported
}
} // namespace

std::wstring moduleFilePath()
{
    char buffer[4096] = {};
    // readlink writes no terminator, so the returned length marks the end of the text; on failure
    // it is -1 and the result is empty.
    const ssize_t length = readlink ("/proc/self/exe", buffer, sizeof (buffer) - 1);
    return length > 0 ? utf8ToWide (buffer, static_cast<int> (length)) : std::wstring();
}

std::wstring localAppDataPath()
{
    const std::wstring path = twDataHome();
    // Made as the user it belongs to: the folders on the way are the user's, and a link the user
    // planted there leads nowhere the user could not write anyway.
    const TwAsDesktopUser asUser;
    if (path.empty() || makeDirectories (narrow (path)) != 0)
        return {};
    return path;
}

std::wstring logBaseFolder()
{
    if (twDesktopAccount() != TwDesktopAccount::Nobody)
        return localAppDataPath();
    const std::wstring path = twOwnDataHome();
    if (path.empty() || makeDirectories (narrow (path)) != 0)
        return {};
    return path;
}

bool pathExists (const std::wstring& path)
{
    struct stat info
    {};
    return ! path.empty() && stat (narrow (path).c_str(), &info) == 0;
}

int ensureDirectory (const std::wstring& path)
{
    if (pathExists (path))
        return 1;
    if (path.empty())
        return ENOENT;
    return makeDirectories (narrow (path));
}

void shellDeletePath (const std::wstring& path)
{
    if (path.empty())
        return;
    // Depth first, never following links out of the tree.
    nftw (narrow (path).c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void directorySize (const std::wstring& path, uint64_t& size)
{
    if (! pathExists (path))
        return;

    const std::string folder = narrow (path);
    DIR* directory = opendir (folder.c_str());
    if (directory == nullptr)
        return;

    while (const dirent* entry = readdir (directory))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        try
        {
            const std::string child = folder + "/" + name;
            struct stat info
            {};
            if (lstat (child.c_str(), &info) != 0)
                throw std::system_error (errno, std::generic_category(), child);
            if (S_ISDIR (info.st_mode))
                directorySize (utf8ToWide (child), size);
            else if (S_ISREG (info.st_mode))
                size += static_cast<uint64_t> (info.st_size);
        }
        catch (const std::exception& error)
        {
            std::printf ("%s\n", error.what());
        }
    }
    closedir (directory);
}
