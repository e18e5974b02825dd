#include "memoryregion.h"

#include <windows.h>

void* allocateMemoryRegion (size_t size)
{
    return VirtualAlloc (nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void freeMemoryRegion (void* region, size_t)
{
    VirtualFree (region, 0, MEM_RELEASE);
}

void adviseHugePages (void*, size_t)
{
    // Large pages on Windows need a privilege installers do not hold, and must be locked in memory.
}

void releaseFileBackedPages (const void* begin, size_t size)
{
    static const size_t page = [] {
        SYSTEM_INFO info {};
        GetSystemInfo (&info);
        return static_cast<size_t> (info.dwPageSize);
    }();
    const uintptr_t first = (reinterpret_cast<uintptr_t> (begin) + page - 1) & ~(uintptr_t (page) - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t> (begin) + size) & ~(uintptr_t (page) - 1);
    // Unlocking pages that are not locked takes them out of the working set (the call reports
    // that they were not locked).
    if (last > first)
        VirtualUnlock (reinterpret_cast<void*> (first), last - first);
}
