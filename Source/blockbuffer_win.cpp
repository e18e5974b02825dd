/*
 * Reserves and commits a region in one VirtualAlloc call, null on failure.
 */
#include "blockbuffer.h"

#include <windows.h>

void* BlockBuffer::allocateRegion (size_t size)
{
    return VirtualAlloc (nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void BlockBuffer::freeRegion (void* region, size_t)
{
    // MEM_RELEASE demands size 0 and frees the whole reservation.
    VirtualFree (region, 0, MEM_RELEASE);
}
