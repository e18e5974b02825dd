#include "systeminfo.h"

#include <ctime>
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

int32_t tickCount()
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds = static_cast<uint64_t> (now.tv_sec) * 1000u + static_cast<uint64_t> (now.tv_nsec / 1000000);
    return static_cast<int32_t> (static_cast<uint32_t> (milliseconds));
}
