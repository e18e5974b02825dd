#include "lzma2pieces.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// An LZMA chunk's header (control, unpacked and packed size, properties from 0xC0 on) and a body
// of packed bytes the finder never reads.
Bytes lzma (uint8_t control, size_t unpacked, size_t packed)
{
    // Sizes are stored less one, high byte first, and bits 16 to 20 of the unpacked size share the
    // control byte: 2 MiB turns 0xE0 into 0xFF. Keep unpacked within 1 to 2 MiB and packed within
    // 1 to 64 KiB, or the header no longer matches the body.
    Bytes chunk { static_cast<uint8_t> (control | ((unpacked - 1) >> 16)), static_cast<uint8_t> ((unpacked - 1) >> 8),
                  static_cast<uint8_t> (unpacked - 1), static_cast<uint8_t> ((packed - 1) >> 8), static_cast<uint8_t> (packed - 1) };
    if (control >= 0xC0)
        chunk.push_back (0x5D);
    chunk.insert (chunk.end(), packed, 0xAB);
    return chunk;
}

Bytes copy (uint8_t control, size_t size)
{
    Bytes chunk { control, static_cast<uint8_t> ((size - 1) >> 8), static_cast<uint8_t> (size - 1) };
    chunk.insert (chunk.end(), size, 0xCD);
    return chunk;
}

// Adds no end marker; callers pass { 0x00 } as the last chunk, which lets a case leave it out.
Bytes stream (std::initializer_list<Bytes> chunks)
{
    Bytes all;
    for (const Bytes& chunk : chunks)
        all.insert (all.end(), chunk.begin(), chunk.end());
    return all;
}

std::string describe (const std::vector<Lzma2Piece>& pieces)
{
    std::string text;
    for (const Lzma2Piece& p : pieces)
        text += "[" + std::to_string (p.packedBegin) + "-" + std::to_string (p.packedEnd) + " -> " + std::to_string (p.begin) + "-"
                + std::to_string (p.end) + "]";
    return text;
}
} // namespace

TEST (Lzma2Pieces, EachDictionaryResetBeginsAPiece)
{
    // Chunk sizes: 0xE0 2 MiB/100, 0x80 1000/50, 0xC0 (state reset only) 10/8, 0x01 (copy with
    // reset) 300, 0x02 40, 0xE0 5/20, end.
    const Bytes bytes = stream (
        { lzma (0xE0, 2 << 20, 100), lzma (0x80, 1000, 50), lzma (0xC0, 10, 8), copy (0x01, 300), copy (0x02, 40), lzma (0xE0, 5, 20), { 0x00 } });
    const size_t unpacked = (2 << 20) + 1000 + 10 + 300 + 40 + 5;
    const size_t first = 106 + 55 + 14, second = first + 303 + 43;
    EXPECT_EQ (describe (findLzma2Pieces (bytes.data(), bytes.size(), unpacked)),
               "[0-" + std::to_string (first) + " -> 0-" + std::to_string ((2 << 20) + 1010) + "]" + "[" + std::to_string (first) + "-"
                   + std::to_string (second) + " -> " + std::to_string ((2 << 20) + 1010) + "-" + std::to_string (unpacked - 5) + "]" + "["
                   + std::to_string (second) + "-" + std::to_string (bytes.size()) + " -> " + std::to_string (unpacked - 5) + "-"
                   + std::to_string (unpacked) + "]");

    const Bytes whole = stream ({ lzma (0xE0, 70000, 900), lzma (0xA0, 70000, 900), { 0x00 } });
    EXPECT_EQ (describe (findLzma2Pieces (whole.data(), whole.size(), 140000)), "[0-1812 -> 0-140000]");
}

TEST (Lzma2Pieces, HeadersTheDecoderWouldRefuseGiveNothing)
{
    const Bytes good = stream ({ lzma (0xE0, 100, 10), { 0x00 } });
    const struct
    {
        const char* what;
        Bytes bytes;
        size_t unpacked;
    } cases[] = {
        { "no chunk that sets up the dictionary first", stream ({ lzma (0x80, 100, 10), { 0x00 } }), 100 },
        { "a plain copy first", stream ({ copy (0x02, 100), { 0x00 } }), 100 },
        { "a control byte without a meaning", stream ({ lzma (0xE0, 100, 10), { 0x03, 0x00, 0x00 }, { 0x00 } }), 101 },
        { "a chunk running past the end", Bytes (good.begin(), good.end() - 3), 100 },
        { "a header cut short", stream ({ lzma (0xE0, 100, 10), { 0xE0, 0x00 } }), 100 },
        { "bytes after the end marker", stream ({ good, { 0x00 } }), 100 },
        { "no end marker", Bytes (good.begin(), good.end() - 1), 100 },
        { "fewer bytes than the block declares", good, 101 },
        { "more bytes than the block declares", good, 99 },
        { "nothing at all", Bytes { 0x00 }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (findLzma2Pieces (c.bytes.data(), c.bytes.size(), c.unpacked).empty()) << c.what;
    EXPECT_EQ (findLzma2Pieces (good.data(), good.size(), 100).size(), 1u);
}
