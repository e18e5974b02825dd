#include "twfolder.h"

#include "twpath.h"
#include "twstring.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// O_NOFOLLOW guards just the last element of a path. Refusing "/" makes the name that last
// element, and refusing ".." keeps the lookup inside the folder.
bool singleElement (const std::string& name)
{
    return ! name.empty() && name != "." && name != ".." && name.find ('/') == std::string::npos;
}
} // namespace

std::unique_ptr<TwFolder> TwFolder::open (const std::wstring& base, const std::vector<std::wstring>& names)
{
    // Without O_NOFOLLOW, so links at or above the base are followed.
    int folder = ::open (toUtf8 (base).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::wstring path = base;
    for (const std::wstring& name : names)
    {
        const std::string element = toUtf8 (name);
        if (folder < 0 || ! singleElement (element))
            break;
        // The result is not checked: an existing folder makes this fail, and the openat below
        // decides whether the name can be used.
        mkdirat (folder, element.c_str(), 0755);
        // O_NOFOLLOW with O_DIRECTORY: a link at the name fails instead of being entered.
        const int inner = openat (folder, element.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close (folder);
        // The inner descriptor does not depend on the outer one. If it is -1, the next turn stops
        // and null is returned.
        folder = inner;
        path = joinPath (path, name);
    }
    if (folder < 0)
        return nullptr;
    return std::unique_ptr<TwFolder> (new TwFolder (path, folder));
}

TwFolder::~TwFolder()
{
    ::close (static_cast<int> (native_));
}

bool TwFolder::remove (const std::wstring& name) const
{
    const std::string element = toUtf8 (name);
    // With flags 0 unlinkat does not remove a folder.
    return singleElement (element) && unlinkat (static_cast<int> (native_), element.c_str(), 0) == 0;
}

bool TwFolder::rename (const std::wstring& from, const std::wstring& to) const
{
    const std::string source = toUtf8 (from);
    const std::string target = toUtf8 (to);
    const int folder = static_cast<int> (native_);
    return singleElement (source) && singleElement (target) && renameat (folder, source.c_str(), folder, target.c_str()) == 0;
}

int64_t TwFolder::sizeOf (const std::wstring& name) const
{
    const std::string element = toUtf8 (name);
    struct stat info
    {};
    if (! singleElement (element) || fstatat (static_cast<int> (native_), element.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || ! S_ISREG (info.st_mode))
        return -1;
    return static_cast<int64_t> (info.st_size);
}

intptr_t TwFolder::openFile (const std::wstring& name, bool write, bool create) const
{
    const std::string element = toUtf8 (name);
    if (! singleElement (element))
        return -1;
    // O_NONBLOCK: a pipe planted at the name must not hang the open; it is refused below.
    const int flags = (write ? O_RDWR : O_RDONLY) | (write && create ? O_CREAT : 0) | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const int file = openat (static_cast<int> (native_), element.c_str(), flags, 0644);
    if (file < 0)
        return -1;
    struct stat info
    {};
    if (fstat (file, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_nlink != 1)
    {
        ::close (file);
        return -1;
    }
    fcntl (file, F_SETFL, fcntl (file, F_GETFL) & ~O_NONBLOCK);
    return file;
}

void TwFolder::closeFile (intptr_t file)
{
    if (file >= 0)
        ::close (static_cast<int> (file));
}
