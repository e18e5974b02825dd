/*
 * Serves a byte array through the SDK's callbacks: the constructor fills the function table, and
 * both callbacks work on the one position kept in the stream.
 */
#include "memoryseekinstream.h"

#include <cstring>

namespace
{
MemorySeekInStream& streamOf (ISeekInStreamPtr p)
{
    // Valid only while vt is the first member, so that both addresses are equal.
    return *reinterpret_cast<MemorySeekInStream*> (const_cast<ISeekInStream*> (p));
}

SRes readMemory (ISeekInStreamPtr p, void* buffer, size_t* size)
{
    MemorySeekInStream& stream = streamOf (p);
    // Summed in 64 bits, since 32 could wrap. A request past the end copies nothing and leaves pos
    // alone.
    if (static_cast<uint64_t> (stream.pos) + *size > stream.size)
        return SZ_ERROR_ARCHIVE;
    std::memcpy (buffer, stream.data + stream.pos, *size);
    stream.pos += static_cast<uint32_t> (*size);
    return SZ_OK;
}

SRes seekMemory (ISeekInStreamPtr p, Int64* position, ESzSeek origin)
{
    MemorySeekInStream& stream = streamOf (p);
    switch (origin)
    {
        case SZ_SEEK_SET: stream.pos = static_cast<uint32_t> (*position); break;
        case SZ_SEEK_CUR: stream.pos = static_cast<uint32_t> (stream.pos + *position); break;
        case SZ_SEEK_END: stream.pos = static_cast<uint32_t> (stream.size - *position); break;
        default: break;
    }
    *position = static_cast<Int64> (stream.pos);
    return SZ_OK;
}
} // namespace

MemorySeekInStream::MemorySeekInStream (const uint8_t* bytes, uint32_t count) : data (bytes), size (count), pos (0)
{
    vt.Read = readMemory;
    vt.Seek = seekMemory;
}
