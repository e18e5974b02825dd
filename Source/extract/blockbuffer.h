#pragma once

#include <cstddef>
#include <cstdint>

// The memory a solid block (or a window of one) is decoded into: one region straight from the
// system, kept for the next use if that fits.
class BlockBuffer
{
public:
    BlockBuffer() = default;
    ~BlockBuffer() { release(); }

    BlockBuffer (const BlockBuffer&) = delete;
    BlockBuffer& operator= (const BlockBuffer&) = delete;
    BlockBuffer (BlockBuffer&& other) noexcept { swap (other); }
    BlockBuffer& operator= (BlockBuffer&& other) noexcept
    {
        release();
        swap (other);
        return *this;
    }

    // Room for at least size bytes (the content is not kept); false if the memory is not there.
    bool reserve (size_t size);
    void release();
    void swap (BlockBuffer& other) noexcept;

    uint8_t* data() const { return data_; }

private:
    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
};
