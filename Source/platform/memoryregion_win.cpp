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
