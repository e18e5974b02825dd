/*
 * Keeps one region and replaces it only when a request exceeds its capacity.
 */
#include "blockbuffer.h"

#include "memoryregion.h"

#include <utility>

bool BlockBuffer::reserve (size_t size)
{
    if (data_ != nullptr && capacity_ >= size)
        return true;
    // The old region goes first, so both never take up memory together; a failed reserve leaves
    // the buffer empty.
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

void BlockBuffer::swap (BlockBuffer& other) noexcept
{
    std::swap (data_, other.data_);
    std::swap (capacity_, other.capacity_);
}
