#include "blockbuffer.h"

#include "memoryregion.h"

bool BlockBuffer::reserve (size_t size)
{
    if (data_ != nullptr && capacity_ >= size)
        return true;
    release();
    if (size == 0)
        return true;
    data_ = static_cast<uint8_t*> (allocateMemoryRegion (size));
    if (data_ == nullptr)
        return false;
    capacity_ = size;
    return true;
}

void BlockBuffer::release()
{
    if (data_ != nullptr)
        freeMemoryRegion (data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
}
