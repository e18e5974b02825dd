/*
 * Reports the build's pointer width and the physical memory in bytes, or 0 when sysconf gives no
 * usable value.
 */
#include "systeminfo.h"

#include <unistd.h>

bool isSixtyFourBitWindows()
{
    return sizeof (void*) == 8;
}

uint64_t physicalMemorySize()
{
    const long pages = sysconf (_SC_PHYS_PAGES);
    const long pageSize = sysconf (_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<uint64_t> (pages) * static_cast<uint64_t> (pageSize) : 0;
}
