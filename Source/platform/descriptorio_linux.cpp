/*
 * Moves whole byte runs through Linux file descriptors, hiding short transfers and interrupted
 * reads and writes from the caller. The copy tries the kernel's own file copy first and falls back
 * to a buffered loop that ends in the same complete write.
 */
#include "descriptorio_linux.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

bool writeAll (int file, const std::string& bytes)
{
    return writeAll (file, bytes.data(), bytes.size());
}

bool writeAll (int file, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    size_t done = 0;
    while (done < size)
    {
        // Starts at the first unwritten byte: if 10 bytes are asked for and 4 are taken, the next
        // round offers the remaining 6.
        const ssize_t written = write (file, bytes + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t> (written);
    }
    return true;
}

bool readAll (int file, std::string& bytes)
{
    char buffer[16384];
    for (;;)
    {
        const ssize_t got = read (file, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        bytes.append (buffer, static_cast<size_t> (got));
    }
}

bool copyContents (int from, int to)
{
    // The kernel copies within the page cache (or shares the blocks) without the bytes passing
    // through here; where it cannot (other file systems, old kernels), a plain read and write
    // carries on from the same offsets.
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;)
    {
        if (kernelCopy)
        {
            // Null offsets make the kernel use and advance both descriptors' own positions, so
            // each round, of at most 1 GiB, continues where the last one stopped.
            const ssize_t copied = copy_file_range (from, nullptr, to, nullptr, size_t { 1 } << 30, 0);
            if (copied == 0)
                return true;
            if (copied > 0)
                continue;
            // Only these errors mean that the kernel cannot copy this pair of files; another one,
            // such as a full disk, ends the copy.
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EPERM)
                return false;
            kernelCopy = false;
            // The buffer of 1 MiB is allocated only once the fallback is needed.
            buffer.resize (1 << 20);
        }
        const ssize_t got = read (from, buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || ! writeAll (to, buffer.data(), static_cast<size_t> (got)))
            return false;
    }
}
