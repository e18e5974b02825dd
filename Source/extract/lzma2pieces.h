#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// One independently decodable stretch of an LZMA2 stream: it begins with a chunk that resets the
// dictionary, so nothing in it refers to bytes before its start.
struct Lzma2Piece
{
    size_t packedBegin = 0; // its chunks, within the packed stream
    size_t packedEnd = 0;
    size_t begin = 0; // its bytes, within the unpacked stream
    size_t end = 0;
};

// Finds where an LZMA2 stream resets its dictionary by reading its chunk headers alone (each names
// its control, its unpacked and its packed size). Encoders that cut the input into blocks reset at
// every block; a stream encoded whole has one piece. The headers are checked as the decoder checks
// them: a stream that does not begin with a reset, a control byte the format has no use for, a
// chunk that runs past the packed bytes, an end marker that is not the last byte, or sizes that do
// not add up to unpackedSize give nothing, and the caller decodes the stream as one.
// passed (given) is told how far the headers have been read, after each chunk.
std::vector<Lzma2Piece> findLzma2Pieces (const uint8_t* packed, size_t packedSize, size_t unpackedSize,
                                         const std::function<void (size_t read)>& passed = {});
