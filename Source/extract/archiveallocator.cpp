#include "archiveallocator.h"

#include <cstdlib>

ArchiveAllocator::ArchiveAllocator() : callbacks_ { { _allocate, _release }, this } {}

ArchiveAllocator::~ArchiveAllocator()
{
    for (void* address : held_)
        std::free (address);
}

void* ArchiveAllocator::_allocate (ISzAllocPtr callbacks, size_t size)
{
    if (size == 0)
        return nullptr;
    ArchiveAllocator& self = *reinterpret_cast<const Callbacks*> (callbacks)->owner;
    void* const address = std::malloc (size);
    if (address == nullptr)
        return nullptr;
    try
    {
        self.held_.insert (address);
    }
    catch (...) // the SDK is C: nothing may be thrown through it
    {
        std::free (address);
        return nullptr;
    }
    return address;
}

void ArchiveAllocator::_release (ISzAllocPtr callbacks, void* address)
{
    if (address == nullptr)
        return;
    reinterpret_cast<const Callbacks*> (callbacks)->owner->held_.erase (address);
    std::free (address);
}
