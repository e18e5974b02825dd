#include "memoryregion.h"

#include <sys/mman.h>

void* allocateMemoryRegion (size_t size)
{
    void* region = mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return region == MAP_FAILED ? nullptr : region;
}

void freeMemoryRegion (void* region, size_t size)
{
    munmap (region, size);
}
