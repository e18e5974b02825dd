#pragma once

#include <cstddef>

// Pages straight from the system for buffers of whole solid blocks (mmap; VirtualAlloc): they
// start zeroed without being written, and go back to the system at once when freed.

// Null if the memory is not there.
void* allocateMemoryRegion (size_t size);
// Frees a region of allocateMemoryRegion with the size it was allocated with.
void freeMemoryRegion (void* region, size_t size);
