#include "lzma2pieces.h"

namespace
{
// Control bytes: 0 ends the stream; 1 and 2 are uncompressed chunks (1 resets the dictionary);
// from 0x80 on LZMA chunks, whose bits 5-6 say what they reset (0xE0 and up: the dictionary too).
constexpr uint8_t kEnd = 0x00;
constexpr uint8_t kCopyResetDictionary = 0x01;
constexpr uint8_t kCopy = 0x02;
constexpr uint8_t kLzma = 0x80;
constexpr uint8_t kLzmaWithProperties = 0xC0;
constexpr uint8_t kLzmaResetDictionary = 0xE0;
} // namespace

std::vector<Lzma2Piece> findLzma2Pieces (const uint8_t* packed, size_t packedSize, size_t unpackedSize,
                                         const std::function<void (size_t read)>& passed)
{
    std::vector<Lzma2Piece> pieces;
    size_t in = 0;
    size_t out = 0;
    while (in < packedSize)
    {
        const uint8_t control = packed[in];
        if (control == kEnd)
        {
            if (in + 1 != packedSize || out != unpackedSize || pieces.empty())
                return {};
            pieces.back().packedEnd = in + 1;
            pieces.back().end = out;
            return pieces;
        }

        size_t header = 0;
        size_t unpacked = 0;
        size_t body = 0;
        const bool copy = control == kCopyResetDictionary || control == kCopy;
        if (copy)
        {
            if (packedSize - in < 3)
                return {};
            header = 3;
            unpacked = ((size_t (packed[in + 1]) << 8) | packed[in + 2]) + 1;
            body = unpacked;
        }
        else if (control >= kLzma)
        {
            header = control >= kLzmaWithProperties ? 6 : 5;
            if (packedSize - in < header)
                return {};
            unpacked = ((size_t (control & 0x1F) << 16) | (size_t (packed[in + 1]) << 8) | packed[in + 2]) + 1;
            body = ((size_t (packed[in + 3]) << 8) | packed[in + 4]) + 1;
        }
        else
        {
            return {};
        }

        if (control == kCopyResetDictionary || control >= kLzmaResetDictionary)
        {
            if (! pieces.empty())
            {
                pieces.back().packedEnd = in;
                pieces.back().end = out;
            }
            pieces.push_back ({ in, 0, out, 0 });
        }
        else if (pieces.empty())
        {
            return {}; // the first chunk must set up the dictionary
        }

        if (packedSize - in - header < body || unpackedSize - out < unpacked)
            return {};
        in += header + body;
        out += unpacked;
        if (passed)
            passed (in);
    }
    return {}; // no end marker
}
