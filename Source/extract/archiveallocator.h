#pragma once

#include "7zTypes.h"

#include <unordered_set>

// The SDK's allocator for reading one archive (malloc and free, as SzAlloc and SzFree), which also
// frees whatever is still held when it goes away: a damaged header can make the SDK allocate one
// of its tables a second time and lose the first.
class ArchiveAllocator
{
public:
    ArchiveAllocator();
    ~ArchiveAllocator();

    ArchiveAllocator (const ArchiveAllocator&) = delete;
    ArchiveAllocator& operator= (const ArchiveAllocator&) = delete;

    ISzAllocPtr get() const { return &callbacks_.vt; }

private:
    // What the SDK is handed: the callbacks find the allocator through it.
    struct Callbacks
    {
        ISzAlloc vt;
        ArchiveAllocator* owner;
    };

    static void* _allocate (ISzAllocPtr callbacks, size_t size);
    static void _release (ISzAllocPtr callbacks, void* address);

    Callbacks callbacks_;
    std::unordered_set<void*> held_;
};
