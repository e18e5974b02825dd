#pragma once

#include <cstddef>

// Pages straight from the system for buffers of whole solid blocks (mmap; VirtualAlloc): they
// start zeroed without being written, go back to the system at once when freed, and are backed by
// huge pages where the system offers them (see adviseHugePages).

// Null if the memory is not there.
void* allocateMemoryRegion (size_t size);
// Frees a region of allocateMemoryRegion with the size it was allocated with.
void freeMemoryRegion (void* region, size_t size);

// Asks the system to back the memory with huge pages where it offers them on request (Linux's
// transparent huge pages): a large buffer written once then takes one fault per 2 MiB instead of one
// per 4 KiB, and fewer TLB misses, which on these machines was a third of the extraction's time.
// Best effort, for untouched anonymous memory; nothing where the system has no such request.
void adviseHugePages (void* begin, size_t size);

// Gives the whole pages within [begin, begin + size) of read-only memory backed by a file (the
// program's own image, a mapped file) back to the system; touched again, they are read from the
// file. For nothing else: on Linux, pages of other memory would come back zeroed.
void releaseFileBackedPages (const void* begin, size_t size);
