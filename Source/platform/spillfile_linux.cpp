#include "spillfile.h"

#include "descriptorio_linux.h"
#include "twstring.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

struct SpillFile::Native
{
    int descriptor = -1;
};

std::unique_ptr<SpillFile> SpillFile::create (const std::wstring& folder)
{
    const std::string path = toUtf8 (folder);
    int descriptor = ::open (path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor < 0 && errno != ENOENT && errno != EACCES)
    {
        // A file system without unnamed files: a fresh name, never an existing one or a link,
        // removed at once.
        static std::atomic<unsigned> counter { 0 };
        for (int attempt = 0; attempt < 16 && descriptor < 0; ++attempt)
        {
            const std::string name = path + "/.spill-" + std::to_string (getpid()) + "-" + std::to_string (counter++);
            descriptor = ::open (name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (descriptor >= 0)
                unlink (name.c_str());
            else if (errno != EEXIST)
                break;
        }
    }
    if (descriptor < 0)
        return nullptr;
    auto native = std::make_unique<Native>();
    native->descriptor = descriptor;
    return std::unique_ptr<SpillFile> (new SpillFile (std::move (native)));
}

SpillFile::SpillFile (std::unique_ptr<Native> native) : native_ (std::move (native)) {}

SpillFile::~SpillFile()
{
    if (mapped_ != nullptr)
        munmap (const_cast<uint8_t*> (mapped_), size_);
    close (native_->descriptor);
}

bool SpillFile::append (const void* data, size_t size)
{
    // Only appended to, and read with pread: the file's own offset is its end.
    if (mapped_ != nullptr || ! writeAll (native_->descriptor, data, size))
        return false;
    size_ += size;
    return true;
}

bool SpillFile::readAt (size_t offset, void* data, size_t size) const
{
    auto* bytes = static_cast<uint8_t*> (data);
    while (size > 0)
    {
        const ssize_t got = pread (native_->descriptor, bytes, size, static_cast<off_t> (offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        offset += static_cast<size_t> (got);
        size -= static_cast<size_t> (got);
    }
    return true;
}

const uint8_t* SpillFile::map()
{
    if (mapped_ == nullptr && size_ > 0)
    {
        void* view = mmap (nullptr, size_, PROT_READ, MAP_SHARED, native_->descriptor, 0);
        if (view != MAP_FAILED)
            mapped_ = static_cast<const uint8_t*> (view);
    }
    return mapped_;
}
