#include "twfile.h"

#include "twfolder.h"
#include "twpath.h"

#include "twstring.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct TwFile::Native
{
    int descriptor = -1;
};

TwFile::TwFile (std::wstring path) : path_ (std::move (path)), native_ (std::make_unique<Native>()) {}

TwFile::TwFile (std::shared_ptr<const TwFolder> folder, std::wstring name)
    : path_ (folder != nullptr ? joinPath (folder->path(), name) : name), folder_ (std::move (folder)), name_ (std::move (name)),
      native_ (std::make_unique<Native>())
{}

TwFile::~TwFile()
{
    close();
}

bool TwFile::open (uint32_t mode)
{
    close();
    if (name_.empty() && path_.empty())
        return false;

    int flags = O_CLOEXEC;
    if ((mode & kRead) && (mode & kWrite))
        flags |= O_RDWR;
    else if (mode & kWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (mode & kWrite)
        flags |= O_CREAT;

    native_->descriptor = name_.empty() ? ::open (toUtf8 (path_).c_str(), flags, 0644) : static_cast<int> (_openInFolder (mode));
    if (native_->descriptor < 0)
        return false;

    if (mode & kAppend)
        lseek (native_->descriptor, 0, SEEK_END);
    if (mode & kTruncate)
        setLength (0);
    return true;
}

void TwFile::close()
{
    if (native_->descriptor >= 0)
        ::close (native_->descriptor);
    native_->descriptor = -1;
}

bool TwFile::isOpen() const
{
    return native_->descriptor >= 0;
}

int64_t TwFile::size() const
{
    if (! name_.empty())
        return folder_ != nullptr ? folder_->sizeOf (name_) : -1;
    struct stat info
    {};
    if (stat (toUtf8 (path_).c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t> (info.st_size);
}

bool TwFile::setLength (int64_t length)
{
    const off_t remembered = lseek (native_->descriptor, 0, SEEK_CUR);
    if (remembered < 0)
        return false;

    // ftruncate leaves the position alone, so it is set again below: from position 100, a length
    // of 40 gives 40 and a length of 200 gives 100.
    if (lseek (native_->descriptor, length, SEEK_SET) < 0 || ftruncate (native_->descriptor, length) != 0)
    {
        lseek (native_->descriptor, remembered, SEEK_SET);
        return false;
    }
    lseek (native_->descriptor, std::min<int64_t> (remembered, length), SEEK_SET);
    return true;
}

int64_t TwFile::write (const void* data, int64_t count)
{
    if (native_->descriptor < 0)
        return -1;

    const auto* bytes = static_cast<const char*> (data);
    int64_t written = 0;
    while (written < count)
    {
        const size_t chunk = static_cast<size_t> (std::min (count - written, kMaxChunk));
        const ssize_t done = ::write (native_->descriptor, bytes + written, chunk);
        // An error counts as -1 only before the first byte; later the partial count is returned. A
        // short write just goes round again.
        if (done < 0 && written == 0)
            return -1;
        if (done <= 0)
            break;
        written += done;
    }
    return written;
}

bool TwFile::remove (const std::wstring& path)
{
    return ::unlink (toUtf8 (path).c_str()) == 0;
}

// An existing file at the new name is replaced.
bool TwFile::rename (const std::wstring& from, const std::wstring& to)
{
    return ::rename (toUtf8 (from).c_str(), toUtf8 (to).c_str()) == 0;
}
