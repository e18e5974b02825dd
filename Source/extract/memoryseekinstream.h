#pragma once

#include "7zTypes.h"

#include <cstdint>

// Archive bytes in memory, read by the 7z decoder through the SDK's seek-stream interface. The
// caller keeps the bytes alive while the stream is used; the stream counts in 32 bits.
struct MemorySeekInStream
{
    ISeekInStream vt;
    const uint8_t* data;
    uint32_t size;
    uint32_t pos;
    // The bytes are a read-only file mapping (the program's own image): the pages of what the
    // decoder has read for good may be given back to the system as it goes.
    bool fileBacked = false;

    MemorySeekInStream (const uint8_t* bytes, uint32_t count);
};
