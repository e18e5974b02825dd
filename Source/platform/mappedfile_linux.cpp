/*
 * Maps a regular file privately and read-only, and unmaps it in the destructor with the stored
 * address and length.
 */
#include "mappedfile.h"

#include "twstring.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<MappedFile> MappedFile::open (const std::wstring& path)
{
    const int descriptor = ::open (toUtf8 (path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    struct stat status
    {};
    void* mapped = MAP_FAILED;
    // mmap refuses a length of 0, so an empty file is left out here; mapped then stays MAP_FAILED
    // and the descriptor is still closed below.
    if (fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode) && status.st_size > 0)
        mapped = mmap (nullptr, static_cast<size_t> (status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0);
    close (descriptor); // the mapping keeps the file
    if (mapped == MAP_FAILED)
        return nullptr;
    return std::unique_ptr<MappedFile> (new MappedFile (static_cast<const uint8_t*> (mapped), static_cast<size_t> (status.st_size)));
}

MappedFile::~MappedFile()
{
    munmap (const_cast<uint8_t*> (data_), size_);
}
