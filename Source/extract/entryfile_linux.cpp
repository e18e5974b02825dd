#include "entryfile_native.h"

#include "twstring.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool EntryFile::create (const std::wstring& path)
{
    close();
    const int descriptor = open (toUtf8 (path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
    {
        createError_ = static_cast<uint32_t> (errno); // ETXTBSY for a running program: the caller moves it aside
        return false;
    }
    native_->file.fd = descriptor;
    native_->open = true;
    return true;
}

void EntryFile::Native::afterWrite (const void* data, size_t size)
{
    if (isProgramContent (data, size))
        fchmod (file.fd, 0755);
}
