#pragma once

#include "7z.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

// Decodes one solid block of an archive held in memory while its entries are being written: the
// LZMA2 stream is decoded on a thread of its own, whole, into one buffer, and the caller takes the
// bytes from the front as they become ready, running the x86 branch filter over them on its side.
// The bytes and the checks are exactly those of the SDK's whole-block decoder; only blocks made of
// LZMA2, optionally followed by the x86 filter, are taken (see supports), which is what the payload
// builder makes.
class SolidBlockDecoder
{
public:
    // True if the block is LZMA2 alone or LZMA2 with the x86 filter, and its packed stream lies
    // inside the archive bytes.
    static bool supports (const CSzArEx& db, UInt32 folderIndex, size_t archiveSize);

    // Starts decoding; buffer must hold the block's unpacked size.
    SolidBlockDecoder (const CSzArEx& db, UInt32 folderIndex, const uint8_t* archive, uint8_t* buffer);
    ~SolidBlockDecoder();

    SolidBlockDecoder (const SolidBlockDecoder&) = delete;
    SolidBlockDecoder& operator= (const SolidBlockDecoder&) = delete;

    // Waits until the first end bytes are final (decoded and filtered). False if the block fails
    // before that.
    bool waitFor (size_t end);

    // Waits for the whole block; true if it decoded completely and passed its own checksum.
    bool finish();

    size_t size() const { return size_; }

private:
    void decode();
    void filterReady (size_t decoded, bool complete);

    const uint8_t* packed_ = nullptr;
    size_t packedSize_ = 0;
    Byte property_ = 0;
    bool x86Filter_ = false;
    size_t dictionary_ = 0;
    bool hasChecksum_ = false;
    uint32_t checksum_ = 0;

    uint8_t* const buffer_;
    size_t size_ = 0;

    // Shared with the decoding thread.
    std::mutex mutex_;
    std::condition_variable advanced_;
    size_t decoded_ = 0;
    bool done_ = false;
    SRes result_ = SZ_OK;

    // The caller's side: how far the filter has run, and its state.
    size_t final_ = 0;
    UInt32 filterState_ = 0;
    bool finished_ = false;
    bool verified_ = false;

    std::thread thread_;
};
