/*
 * Takes zeroed private pages from mmap and advises the kernel about page ranges. Both madvise
 * calls ignore the result, since the memory stays usable without them.
 */
#include "memoryregion.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
constexpr uintptr_t kHugePage = uintptr_t (2) << 20;
} // namespace

void* allocateMemoryRegion (size_t size)
{
    void* region = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED)
        return nullptr;
    adviseHugePages (region, size);
    return region;
}

void freeMemoryRegion (void* region, size_t size)
{
    munmap (region, size);
}

void adviseHugePages (void* begin, size_t size)
{
    // Only whole, aligned huge pages can be backed by one; the ends stay as they are.
    const uintptr_t first = (reinterpret_cast<uintptr_t> (begin) + kHugePage - 1) & ~(kHugePage - 1);
    // With 5 MiB starting at address 3 MiB, first is 4 MiB and last 8 MiB, so two huge pages are
    // advised.
    const uintptr_t last = (reinterpret_cast<uintptr_t> (begin) + size) & ~(kHugePage - 1);
    // A range holding no whole huge page can put last below first, and the unsigned difference
    // would wrap.
    if (last > first)
        madvise (reinterpret_cast<void*> (first), last - first, MADV_HUGEPAGE);
}

void releaseFileBackedPages (const void* begin, size_t size)
{
    static const auto page = static_cast<uintptr_t> (sysconf (_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t> (begin) + page - 1) & ~(page - 1);
    // Rounding inwards spares edge pages shared with neighbouring data.
    const uintptr_t last = (reinterpret_cast<uintptr_t> (begin) + size) & ~(page - 1);
    if (last > first)
        madvise (reinterpret_cast<void*> (first), last - first, MADV_DONTNEED);
}
