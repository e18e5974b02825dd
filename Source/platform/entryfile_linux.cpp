#include "entryfile_native.h"

#include "twstring.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool EntryFile::create (const std::wstring& path)
{
    // An earlier descriptor would leak if it were overwritten while open.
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
    // The archive's entries carry no permissions here: programs (ELF files and scripts) are made
    // executable by their content.
    const auto* bytes = static_cast<const unsigned char*> (data);
    const bool isProgram = (size >= 4 && std::memcmp (bytes, "\x7f" "ELF", 4) == 0) || (size >= 2 && bytes[0] == '#' && bytes[1] == '!');
    if (isProgram)
        fchmod (file.fd, 0755);
}
