#pragma once

#include "7z.h"
#include "blockbuffer.h"
#include "lzma2pieces.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SpillFile;

// Decodes one solid block of an archive held in memory while its entries are being written, through
// a few reused windows instead of the whole block: the caller takes the block's bytes in order, in
// stretches, as they become final. A stream cut into independent pieces (each resets the
// dictionary) has its next pieces decoded ahead on threads of their own, each into a window of its
// piece's size, as many at once as the window budget holds; a piece larger than its window (a
// stream encoded whole) is decoded through the window as a ring, one dictionary's length ahead of
// what the caller has taken. The memory is the budget (or one window, if a window alone is larger),
// whatever the block's size. The x86 branch filter runs on the caller's side over a small copy, so
// the windows stay the decoders' own. The next block can start decoding ahead in what the running
// one leaves of the budget, and takes the whole budget once it runs (grow). Given a folder of the
// process's own, a piece decoded whole while the caller is still on an earlier one goes to a spill
// file there when a piece waits for its window, so that the decoders never wait for the writing.
//
// The bytes and the checks are exactly those of the SDK's whole-block decoder; only blocks made of
// LZMA2, optionally followed by the x86 filter, are taken (see supports), which is what the payload
// builder makes.
class SolidBlockDecoder
{
public:
    // The windows' memory a block may take when it has many pieces.
    static constexpr size_t kWindowBudget = size_t (96) << 20;

    // True if the block is LZMA2 alone or LZMA2 with the x86 filter, and its packed stream lies
    // inside the archive bytes.
    static bool supports (const CSzArEx& db, UInt32 folderIndex, size_t archiveSize);

    // Starts decoding on up to threads threads (0: one per processor) within the window budget.
    // With releaseRead, the archive bytes are a read-only file mapping, and each piece's packed
    // pages are given back to the system once it is decoded. Ahead of a block still running, whose
    // windows take aheadOf bytes, it starts in what that block leaves of the budget, which may be
    // no window at all: the decoding then waits for grow.
    SolidBlockDecoder (const CSzArEx& db, UInt32 folderIndex, const uint8_t* archive, unsigned threads = 0, bool releaseRead = false,
                       size_t windowBudget = kWindowBudget, size_t aheadOf = 0, const std::wstring& spillFolder = {});
    // Stops the decoding threads at their next step if the block is left unfinished.
    ~SolidBlockDecoder();

    SolidBlockDecoder (const SolidBlockDecoder&) = delete;
    SolidBlockDecoder& operator= (const SolidBlockDecoder&) = delete;

    // The next stretch of the block's final bytes, at most most (more than 0) of them: waits until
    // at least one is there. The stretch stays valid until the next call. False if the block
    // failed before them, or has no more bytes.
    bool next (size_t most, const uint8_t*& data, size_t& count);

    // Takes the rest of the block; true if it decoded completely and passed its own checksum.
    bool finish();

    // Takes windows (and threads for them) up to the whole window budget: for a block decoded
    // ahead, once the block before has ended. Taking the first bytes does it too.
    void grow();

    size_t size() const { return size_; }
    // How many of the block's bytes the caller has taken.
    size_t position() const { return position_; }
    // How many independent pieces the stream has (1 for a stream encoded whole).
    size_t pieceCount() const { return pieces_.size(); }
    // How many threads decode them, and into how many windows.
    size_t threadCount() const { return threadsStarted_; }
    size_t windowCount();
    // The memory its windows take.
    size_t windowMemory() { return windowCount() * windowSize_; }
    // How many pieces went to spill files so far.
    size_t spilledCount();

private:
    struct Progress
    {
        size_t decoded = 0;  // bytes of the piece decoded, from its start
        size_t released = 0; // ... and taken by the caller, whose room the decoder may use again
        int window = -1;     // the window it decodes into, once taken
        bool done = false;
        SRes result = SZ_OK;
        bool spilling = false;            // being written to its spill file
        std::unique_ptr<SpillFile> spill; // ... which holds it whole, its window given up
    };

    void _work();
    void _spillPiece (size_t index, const uint8_t* window);
    void _addWindows (size_t count);
    void _startThreads();
    void _stopThreads();
    SRes _decodePiece (size_t index, uint8_t* window);
    size_t _waitForRoom (size_t index, size_t decoded, size_t capacity);
    void _publish (size_t index, size_t decoded);
    bool _take (size_t most, const uint8_t*& data, size_t& count);
    bool _takeFiltered (size_t most, const uint8_t*& data, size_t& count);
    void _releaseTaken();

    const uint8_t* packed_ = nullptr;
    size_t packedSize_ = 0;
    Byte property_ = 0;
    bool x86Filter_ = false;
    size_t dictionary_ = 0;
    bool hasChecksum_ = false;
    uint32_t checksum_ = 0;
    bool releaseRead_ = false;
    std::wstring spillFolder_;
    size_t spilledCount_ = 0;

    size_t size_ = 0;
    std::vector<Lzma2Piece> pieces_;
    size_t windowSize_ = 0;
    size_t windowsWanted_ = 0; // as many as the whole budget holds
    unsigned threadsWanted_ = 0;
    std::vector<BlockBuffer> windows_; // its room reserved at once: the decoders' pointers stay

    // Shared with the decoding threads.
    std::mutex mutex_;
    std::condition_variable advanced_; // a piece decoded more, or ended
    std::condition_variable freed_;    // the caller took bytes: room, or a window, for the decoders
    std::vector<Progress> progress_;
    std::vector<int> freeWindows_;
    size_t windowsFree_ = 0; // windows put in the free list so far
    size_t nextPiece_ = 0;
    bool stopTaking_ = false; // a piece failed: the block fails, the rest is no use
    std::atomic<bool> abandoned_ { false };

    // The caller's side.
    size_t position_ = 0;   // bytes of the block handed out
    size_t front_ = 0;      // the piece the next bytes come from
    size_t frontTaken_ = 0; // ... how many of its bytes were handed out or copied
    size_t unreleased_ = 0; // the last stretch's bytes of the front's window, released at the next call
    BlockBuffer readBack_;  // a step of a spill file, read back
    UInt32 crc_ = 0;
    // The x86 filter's side: the bytes copied out of the windows, filtered, handed out from here.
    BlockBuffer staging_;
    size_t stagedBegin_ = 0; // handed out up to here
    size_t stagedEnd_ = 0;   // filtered up to here
    size_t stagedFill_ = 0;  // copied up to here (the filter's last few bytes wait for more)
    UInt32 filterState_ = 0;
    bool finished_ = false;
    bool verified_ = false;

    std::vector<std::thread> threads_;
    size_t threadsStarted_ = 0;
};
