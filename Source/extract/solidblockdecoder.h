#pragma once

#include "7z.h"
#include "lzma2pieces.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Decodes one solid block of an archive held in memory while its entries are being written: the
// LZMA2 stream is decoded on threads of its own, whole, into one buffer, and the caller takes the
// bytes from the front as they become ready, running the x86 branch filter over them on its side.
// A stream cut into independent pieces (each resets the dictionary) has its pieces decoded on as
// many threads as the process has processors, each into its own place in the buffer; a stream
// encoded whole is decoded on one. The bytes and the checks are exactly those of the SDK's
// whole-block decoder; only blocks made of LZMA2, optionally followed by the x86 filter, are taken
// (see supports), which is what the payload builder makes.
class SolidBlockDecoder
{
public:
    // True if the block is LZMA2 alone or LZMA2 with the x86 filter, and its packed stream lies
    // inside the archive bytes.
    static bool supports (const CSzArEx& db, UInt32 folderIndex, size_t archiveSize);

    // Starts decoding on up to threads threads (0: one per processor); buffer must hold the
    // block's unpacked size. With releaseRead, the archive bytes are a read-only file mapping, and
    // each piece's packed pages are given back to the system once it is decoded.
    SolidBlockDecoder (const CSzArEx& db, UInt32 folderIndex, const uint8_t* archive, uint8_t* buffer, unsigned threads = 0,
                       bool releaseRead = false);
    // Stops the decoding threads at their next step if the block is left unfinished.
    ~SolidBlockDecoder();

    SolidBlockDecoder (const SolidBlockDecoder&) = delete;
    SolidBlockDecoder& operator= (const SolidBlockDecoder&) = delete;

    // Waits until the first end bytes are final (decoded and filtered). False if the block fails
    // before that.
    bool waitFor (size_t end);

    // Waits for the whole block; true if it decoded completely and passed its own checksum.
    bool finish();

    size_t size() const { return size_; }
    // How many independent pieces the stream has (1 for a stream encoded whole).
    size_t pieceCount() const { return pieces_.size(); }
    // How many threads decode them.
    size_t threadCount() const { return threads_.empty() ? 1 : threads_.size(); }

private:
    struct Progress
    {
        size_t decoded = 0; // bytes of the piece in place, from its start
        bool done = false;
        SRes result = SZ_OK;
    };
    // What the caller may take: the bytes in place from the start, up to the first piece not done.
    struct Front
    {
        size_t settled = 0;    // may be filtered: out of reach of the decoder's copies
        bool complete = false; // every piece decoded and ended as it should
        bool failed = false;   // the piece at the front failed
    };

    void work();
    SRes decodePiece (size_t index);
    void publish (size_t index, size_t decoded);
    Front front();
    void filterReady (const Front& front);

    const uint8_t* packed_ = nullptr;
    size_t packedSize_ = 0;
    Byte property_ = 0;
    bool x86Filter_ = false;
    size_t dictionary_ = 0;
    bool hasChecksum_ = false;
    uint32_t checksum_ = 0;
    bool releaseRead_ = false;

    uint8_t* const buffer_;
    size_t size_ = 0;
    std::vector<Lzma2Piece> pieces_;

    // Shared with the decoding threads.
    std::mutex mutex_;
    std::condition_variable advanced_;
    std::vector<Progress> progress_;
    size_t changes_ = 0;
    size_t frontPiece_ = 0;
    std::atomic<size_t> nextPiece_ { 0 };
    std::atomic<bool> stopTaking_ { false }; // a piece failed: the block fails, the rest is no use
    std::atomic<bool> abandoned_ { false };  // the caller has gone

    // The caller's side: how far the filter has run, and its state.
    size_t final_ = 0;
    UInt32 filterState_ = 0;
    bool finished_ = false;
    bool verified_ = false;

    std::vector<std::thread> threads_;
};
