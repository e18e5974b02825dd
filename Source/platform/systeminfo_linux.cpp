/*
 * Answers the system questions on Linux through sysconf, the scheduler, the monotonic clock and
 * the effective user id; nothing is kept between calls.
 */
#include "systeminfo.h"

#include <ctime>
#include <sched.h>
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

unsigned processorCount()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    // The call can fail where the kernel's mask is larger than cpu_set_t; the online count then
    // stands in, or 1.
    if (sched_getaffinity (0, sizeof (set), &set) == 0 && CPU_COUNT (&set) > 0)
        return static_cast<unsigned> (CPU_COUNT (&set));
    const long online = sysconf (_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned> (online) : 1;
}

int32_t tickCount()
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    const uint64_t milliseconds = static_cast<uint64_t> (now.tv_sec) * 1000u + static_cast<uint64_t> (now.tv_nsec / 1000000);
    // Keeps the low 32 bits, so the count wraps: 2147483648 ms (about 24.9 days) becomes
    // -2147483648.
    return static_cast<int32_t> (static_cast<uint32_t> (milliseconds));
}

bool runsElevated()
{
    return geteuid() == 0;
}
