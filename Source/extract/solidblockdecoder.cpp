#include "solidblockdecoder.h"

#include "7zAlloc.h"
#include "7zCrc.h"
#include "Bra.h"
#include "Lzma2Dec.h"
#include "memoryregion.h"
#include "spillfile.h"
#include "systeminfo.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace
{
constexpr UInt64 kMethodLzma2 = 0x21;
constexpr UInt64 kMethodX86 = 0x3030103;

// Decoded bytes are handed over in steps of this size; an abandoned block stops within one.
constexpr size_t kStep = 1 << 20;
// A piece decoded through its window as a ring may run this far ahead of the dictionary's reach.
constexpr size_t kRingSlack = 4 << 20;
// The x86 filter's copy of the bytes it runs over.
constexpr size_t kStagingSize = 1 << 20;

const ISzAlloc decoderAllocator = { SzAlloc, SzFree };

bool readFolder (const CSzArEx& db, UInt32 folderIndex, CSzFolder& folder)
{
    const CSzAr& ar = db.db;
    CSzData coders;
    coders.Data = ar.CodersData + ar.FoCodersOffsets[folderIndex];
    coders.Size = ar.FoCodersOffsets[folderIndex + 1] - ar.FoCodersOffsets[folderIndex];
    return SzGetNextFolderItem (&folder, &coders) == SZ_OK && coders.Size == 0 && folder.UnpackStream == ar.FoToMainUnpackSizeIndex[folderIndex];
}
} // namespace

bool SolidBlockDecoder::supports (const CSzArEx& db, UInt32 folderIndex, size_t archiveSize)
{
    CSzFolder folder;
    if (folderIndex >= db.db.NumFolders || ! readFolder (db, folderIndex, folder))
        return false;

    const CSzCoderInfo& main = folder.Coders[0];
    if (main.MethodID != kMethodLzma2 || main.NumStreams != 1 || main.PropsSize != 1 || folder.NumPackStreams != 1 || folder.PackStreams[0] != 0)
        return false;
    if (folder.NumCoders == 1)
    {
        if (folder.NumBonds != 0)
            return false;
    }
    else if (folder.NumCoders == 2)
    {
        const CSzCoderInfo& filter = folder.Coders[1];
        if (filter.MethodID != kMethodX86 || filter.NumStreams != 1 || filter.PropsSize != 0 || folder.NumBonds != 1 || folder.Bonds[0].InIndex != 1
            || folder.Bonds[0].OutIndex != 0)
            return false;
    }
    else
    {
        return false;
    }

    const CSzAr& ar = db.db;
    const UInt32 pack = ar.FoStartPackStreamIndex[folderIndex];
    const UInt64 start = db.dataPos + ar.PackPositions[pack];
    const UInt64 end = db.dataPos + ar.PackPositions[pack + 1];
    const UInt64 unpacked = SzAr_GetFolderUnpackSize (&ar, folderIndex);
    return start <= end && end <= archiveSize && unpacked == static_cast<size_t> (unpacked);
}

SolidBlockDecoder::SolidBlockDecoder (const CSzArEx& db, UInt32 folderIndex, const uint8_t* archive, unsigned threads, bool releaseRead,
                                      size_t windowBudget, size_t aheadOf, const std::wstring& spillFolder)
    : releaseRead_ (releaseRead), spillFolder_ (spillFolder)
{
    const CSzAr& ar = db.db;
    CSzFolder folder;
    readFolder (db, folderIndex, folder);
    property_ = ar.CodersData[ar.FoCodersOffsets[folderIndex] + folder.Coders[0].PropsOffset];
    x86Filter_ = folder.NumCoders == 2;
    // LZMA2's dictionary size from its property byte (40 and above: the largest).
    dictionary_ = property_ >= 40 ? 0xFFFFFFFFu : (static_cast<size_t> (2 | (property_ & 1)) << (property_ / 2 + 11));

    const UInt32 pack = ar.FoStartPackStreamIndex[folderIndex];
    packed_ = archive + db.dataPos + ar.PackPositions[pack];
    packedSize_ = static_cast<size_t> (ar.PackPositions[pack + 1] - ar.PackPositions[pack]);
    size_ = static_cast<size_t> (SzAr_GetFolderUnpackSize (&ar, folderIndex));
    hasChecksum_ = SzBitWithVals_Check (&ar.FolderCRCs, folderIndex);
    if (hasChecksum_)
        checksum_ = ar.FolderCRCs.Vals[folderIndex];
    filterState_ = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
    crc_ = CRC_INIT_VAL;

    // Reading the chunk headers brings in pages all along the stream (the system maps the
    // neighbours of a page read): they go back as the reading passes, until their piece is decoded.
    size_t dropped = 0;
    const auto drop = [&] (size_t read) {
        if (read - dropped < kStep)
            return;
        releaseFileBackedPages (packed_ + dropped, read - dropped);
        dropped = read;
    };
    pieces_ = findLzma2Pieces (packed_, packedSize_, size_, releaseRead_ ? std::function<void (size_t)> (drop) : nullptr);
    if (releaseRead_)
        releaseFileBackedPages (packed_ + dropped, packedSize_ - dropped);
    if (pieces_.empty())
        pieces_.push_back ({ 0, packedSize_, 0, size_ }); // decoded as one stream, which checks it
    progress_.resize (pieces_.size());

    // A window holds a whole piece, or a dictionary and some more of one larger than that.
    size_t largest = 0;
    for (const Lzma2Piece& piece : pieces_)
        largest = std::max (largest, piece.end - piece.begin);
    windowSize_ = std::min (largest, dictionary_ > SIZE_MAX - kRingSlack ? SIZE_MAX : dictionary_ + kRingSlack);
    const auto fitting = [&] (size_t budget) { return windowSize_ == 0 ? pieces_.size() : std::min (budget / windowSize_, pieces_.size()); };
    windowsWanted_ = std::max<size_t> (1, fitting (windowBudget));
    threadsWanted_ = threads != 0 ? threads : processorCount();
    windows_.reserve (windowsWanted_);
    if (x86Filter_ && ! staging_.reserve (kStagingSize))
    {
        stopTaking_ = true; // no memory: the block fails as a damaged one would
        return;
    }
    // Ahead of another block, only what that one leaves; running, at least one window.
    const bool ahead = aheadOf != 0;
    _addWindows (ahead ? fitting (windowBudget - std::min (aheadOf, windowBudget)) : windowsWanted_);
    if (windows_.empty() && ! ahead)
        stopTaking_ = true;
    _startThreads();
}

// More windows, as many as the memory holds, each free for the next piece waiting. The room of the
// list is reserved at the start, so that adding to it moves no window a decoder is using.
void SolidBlockDecoder::_addWindows (size_t count)
{
    const std::lock_guard<std::mutex> lock (mutex_);
    while (windows_.size() < std::min (count, windowsWanted_))
    {
        BlockBuffer window;
        if (! window.reserve (windowSize_))
            break;
        windows_.push_back (std::move (window));
    }
    while (windowsFree_ < windows_.size())
        freeWindows_.insert (freeWindows_.begin(), static_cast<int> (windowsFree_++)); // taken from the back: in order
}

// A decoder for each window, up to the threads asked for and the pieces there are.
void SolidBlockDecoder::_startThreads()
{
    size_t windows = 0;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        windows = windows_.size();
    }
    const size_t wanted = std::min<size_t> ({ threadsWanted_, windows, pieces_.size() });
    while (threads_.size() < wanted)
    {
        try
        {
            threads_.emplace_back (&SolidBlockDecoder::_work, this);
        }
        catch (const std::system_error&)
        {
            break; // as many as the system gives
        }
    }
    threadsStarted_ = threads_.size();
    if (threads_.empty() && windows != 0)
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        stopTaking_ = true; // no thread at all: nothing decodes the block
    }
    freed_.notify_all();
}

size_t SolidBlockDecoder::windowCount()
{
    const std::lock_guard<std::mutex> lock (mutex_);
    return windows_.size();
}

void SolidBlockDecoder::grow()
{
    if (finished_)
        return;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        if (stopTaking_ || windows_.size() >= windowsWanted_)
            return;
    }
    _addWindows (windowsWanted_);
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        if (windows_.empty())
            stopTaking_ = true; // not one window's memory: the block fails as a damaged one would
    }
    _startThreads();
}

SolidBlockDecoder::~SolidBlockDecoder()
{
    _stopThreads();
}

// The decoders stop at their next step, and any one waiting for room or a window is let go.
void SolidBlockDecoder::_stopThreads()
{
    abandoned_ = true;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
    }
    freed_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
    threads_.clear();
}

// Takes the pieces in order, each once a window is free, so that the front of the block is always
// being decoded.
void SolidBlockDecoder::_work()
{
    for (;;)
    {
        size_t index = 0;
        int window = -1;
        uint8_t* memory = nullptr;
        {
            std::unique_lock<std::mutex> lock (mutex_);
            freed_.wait (lock, [&] { return abandoned_ || stopTaking_ || nextPiece_ >= pieces_.size() || ! freeWindows_.empty(); });
            if (abandoned_ || stopTaking_ || nextPiece_ >= pieces_.size())
                return;
            index = nextPiece_++;
            window = freeWindows_.back();
            freeWindows_.pop_back();
            progress_[index].window = window;
            memory = windows_[static_cast<size_t> (window)].data();
        }
        const SRes result = _decodePiece (index, memory);
        bool spill = false;
        {
            const std::lock_guard<std::mutex> lock (mutex_);
            Progress& progress = progress_[index];
            const size_t size = pieces_[index].end - pieces_[index].begin;
            progress.done = true;
            progress.result = result;
            if (result == SZ_OK)
                progress.decoded = size;
            else
                stopTaking_ = true;
            // Whole in its window, the caller still before it, and a piece waiting for a window.
            spill = result == SZ_OK && ! spillFolder_.empty() && ! abandoned_ && front_ < index && size <= windowSize_ && freeWindows_.empty()
                    && nextPiece_ < pieces_.size();
            progress.spilling = spill;
        }
        if (spill)
            _spillPiece (index, memory);
        advanced_.notify_all();
        freed_.notify_all();
    }
}

// Writes a decoded piece to a spill file and gives its window to the next piece; where no file can
// be made or written, the piece keeps its window as it would without one.
void SolidBlockDecoder::_spillPiece (size_t index, const uint8_t* window)
{
    std::unique_ptr<SpillFile> file = SpillFile::create (spillFolder_);
    const bool written = file && file->append (window, pieces_[index].end - pieces_[index].begin);
    const std::lock_guard<std::mutex> lock (mutex_);
    Progress& progress = progress_[index];
    progress.spilling = false;
    if (! written)
        return;
    progress.spill = std::move (file);
    freeWindows_.push_back (progress.window);
    progress.window = -1;
    ++spilledCount_;
}

size_t SolidBlockDecoder::spilledCount()
{
    const std::lock_guard<std::mutex> lock (mutex_);
    return spilledCount_;
}

// Waits until the piece's window has room past decoded (the caller has taken what lies there) and
// gives how much; 0 if the block is given up meanwhile.
size_t SolidBlockDecoder::_waitForRoom (size_t index, size_t decoded, size_t capacity)
{
    std::unique_lock<std::mutex> lock (mutex_);
    freed_.wait (lock, [&] { return abandoned_ || progress_[index].released + capacity > decoded; });
    return abandoned_ ? 0 : progress_[index].released + capacity - decoded;
}

// The SDK's whole-block LZMA2 decoding, in steps, over one piece: the same end conditions and
// errors. A piece before the last ends where the next begins, between two chunks. A piece larger
// than its window goes round it, never over bytes the caller has not taken: the decoder's history
// is the last dictionary's length before its position, which the window's size leaves in place.
SRes SolidBlockDecoder::_decodePiece (size_t index, uint8_t* window)
{
    const Lzma2Piece& piece = pieces_[index];
    const bool last = index + 1 == pieces_.size();
    const uint8_t* const in = packed_ + piece.packedBegin;
    const size_t inSize = piece.packedEnd - piece.packedBegin;
    const size_t size = piece.end - piece.begin;
    const size_t capacity = std::min (size, windowSize_);
    const bool ring = capacity < size;

    CLzma2Dec state;
    Lzma2Dec_CONSTRUCT (&state)
    SRes result = Lzma2Dec_AllocateProbs (&state, property_, &decoderAllocator);
    if (result != SZ_OK)
        return result;
    state.decoder.dic = window;
    state.decoder.dicBufSize = capacity;
    Lzma2Dec_Init (&state);

    size_t consumed = 0;
    size_t decoded = 0;
    size_t given = 0; // the packed bytes whose pages went back to the system
    for (;;)
    {
        if (abandoned_)
        {
            result = SZ_ERROR_PROGRESS;
            break;
        }
        size_t room = size - decoded;
        if (ring && decoded < size)
        {
            const size_t space = _waitForRoom (index, decoded, capacity);
            if (space == 0)
            {
                result = SZ_ERROR_PROGRESS;
                break;
            }
            if (state.decoder.dicPos == capacity)
                state.decoder.dicPos = 0;
            room = std::min ({ room, space, capacity - state.decoder.dicPos });
        }
        const SizeT before = state.decoder.dicPos;
        const SizeT limit = before + std::min (room, kStep);
        SizeT inProcessed = inSize - consumed;
        ELzmaStatus status;
        const bool ending = last && decoded + (limit - before) == size;
        result = Lzma2Dec_DecodeToDic (&state, limit, in + consumed, &inProcessed, ending ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        consumed += inProcessed;
        decoded += state.decoder.dicPos - before;
        if (result != SZ_OK)
            break;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK)
        {
            if (! last || decoded != size || consumed != inSize)
                result = SZ_ERROR_DATA;
            break;
        }
        if (! last && decoded == size && consumed == inSize)
        {
            // Between two chunks exactly when an end marker here ends the stream.
            const Byte endMarker = 0;
            SizeT markerSize = 1;
            result = Lzma2Dec_DecodeToDic (&state, state.decoder.dicPos, &endMarker, &markerSize, LZMA_FINISH_END, &status);
            if (result == SZ_OK && status != LZMA_STATUS_FINISHED_WITH_MARK)
                result = SZ_ERROR_DATA;
            break;
        }
        if (inProcessed == 0 && state.decoder.dicPos == before)
        {
            result = SZ_ERROR_DATA;
            break;
        }
        _publish (index, decoded);
        // A packed piece is read once: its pages go back as the decoding passes them, so that the
        // pieces decoding at once count for a step each rather than whole.
        if (releaseRead_ && consumed - given >= kStep)
        {
            releaseFileBackedPages (in + given, consumed - given);
            given = consumed;
        }
    }
    Lzma2Dec_FreeProbs (&state, &decoderAllocator);
    // And the rest of them (a payload of gigabytes would otherwise count whole). A neighbour's
    // shared page at either end stays.
    if (releaseRead_)
        releaseFileBackedPages (in, inSize);
    return result;
}

void SolidBlockDecoder::_publish (size_t index, size_t decoded)
{
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        progress_[index].decoded = decoded;
    }
    advanced_.notify_all();
}

// Gives the room of the stretch handed out last back to its piece's decoder.
void SolidBlockDecoder::_releaseTaken()
{
    if (unreleased_ == 0)
        return;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        progress_[front_].released += unreleased_;
    }
    unreleased_ = 0;
    freed_.notify_all();
}

// The next stretch of decoded bytes straight from the front piece's window (at most most, never
// across the window's end): they stay there until the next call.
bool SolidBlockDecoder::_take (size_t most, const uint8_t*& data, size_t& count)
{
    _releaseTaken();
    std::unique_lock<std::mutex> lock (mutex_);
    for (;;)
    {
        if (front_ >= pieces_.size())
            return false;
        Progress& progress = progress_[front_];
        const size_t pieceSize = pieces_[front_].end - pieces_[front_].begin;
        if (progress.spilling)
        {
            advanced_.wait (lock); // its bytes are on their way to the file
            continue;
        }
        if (frontTaken_ == pieceSize)
        {
            // The piece is all handed out: its window goes to the next piece waiting for one.
            if (progress.window >= 0)
                freeWindows_.push_back (progress.window);
            progress.window = -1;
            std::unique_ptr<SpillFile> spill = std::move (progress.spill);
            ++front_;
            frontTaken_ = 0;
            lock.unlock();
            freed_.notify_all();
            spill.reset(); // its file goes, not under the lock
            lock.lock();
            continue;
        }
        if (progress.spill)
        {
            // Read back a step at a time into memory of its own, which the caller alone uses.
            SpillFile* const spill = progress.spill.get();
            lock.unlock();
            count = std::min ({ most, pieceSize - frontTaken_, kStep });
            if (! readBack_.reserve (kStep) || ! spill->readAt (frontTaken_, readBack_.data(), count))
                return false; // the disk failed the block
            data = readBack_.data();
            frontTaken_ += count;
            return true;
        }
        if (progress.decoded > frontTaken_ && progress.window >= 0)
        {
            const size_t capacity = std::min (pieceSize, windowSize_);
            const size_t at = frontTaken_ % capacity;
            count = std::min ({ most, progress.decoded - frontTaken_, capacity - at });
            data = windows_[static_cast<size_t> (progress.window)].data() + at;
            frontTaken_ += count;
            unreleased_ = count;
            return true;
        }
        if ((progress.done && progress.result != SZ_OK) || (progress.window < 0 && stopTaking_))
            return false; // the piece failed, or will never be decoded
        advanced_.wait (lock);
    }
}

// The same with the x86 filter, which changes the bytes: they are copied out of the windows and
// filtered here. The filter looks up to four bytes ahead; what it leaves waits for the next bytes,
// and at the very end stays as it is, as in a single pass over the block.
bool SolidBlockDecoder::_takeFiltered (size_t most, const uint8_t*& data, size_t& count)
{
    uint8_t* const staging = staging_.data();
    while (stagedBegin_ == stagedEnd_)
    {
        const size_t tail = stagedFill_ - stagedEnd_;
        std::memmove (staging, staging + stagedEnd_, tail);
        const size_t start = position_; // the block offset of staging[0]
        stagedBegin_ = stagedEnd_ = 0;
        stagedFill_ = tail;
        const uint8_t* raw = nullptr;
        size_t rawCount = 0;
        const bool more = _take (kStagingSize - stagedFill_, raw, rawCount);
        if (more)
        {
            std::memcpy (staging + stagedFill_, raw, rawCount);
            stagedFill_ += rawCount;
            _releaseTaken();
        }
        else if (front_ < pieces_.size() || tail == 0)
        {
            return false; // failed, or nothing left
        }
        const bool all = start + stagedFill_ == size_;
        const Byte* const end = z7_BranchConvSt_X86_Dec (staging, stagedFill_, static_cast<UInt32> (start), &filterState_);
        stagedEnd_ = all ? stagedFill_ : static_cast<size_t> (end - staging);
    }
    count = std::min (most, stagedEnd_ - stagedBegin_);
    data = staging + stagedBegin_;
    stagedBegin_ += count;
    return true;
}

bool SolidBlockDecoder::next (size_t most, const uint8_t*& data, size_t& count)
{
    if (position_ >= size_ || most == 0)
        return false;
    if (position_ == 0)
        grow(); // a block decoded ahead runs now: the whole budget is its own
    if (! (x86Filter_ ? _takeFiltered (most, data, count) : _take (most, data, count)))
        return false;
    if (hasChecksum_)
        crc_ = CrcUpdate (crc_, data, count);
    position_ += count;
    return true;
}

bool SolidBlockDecoder::finish()
{
    if (finished_)
        return verified_;
    finished_ = true;
    const uint8_t* data = nullptr;
    size_t count = 0;
    while (position_ < size_ && next (kStep, data, count))
    {}
    _releaseTaken();
    bool complete = position_ == size_ && threadsStarted_ > 0;
    if (complete)
    {
        // Every byte is there; the pieces' decoders still check how their streams end.
        std::unique_lock<std::mutex> lock (mutex_);
        const auto allDone = [&] { return std::all_of (progress_.begin(), progress_.end(), [] (const Progress& p) { return p.done; }); };
        advanced_.wait (lock, allDone);
        complete = std::all_of (progress_.begin(), progress_.end(), [] (const Progress& p) { return p.result == SZ_OK; });
    }
    _stopThreads(); // nothing more is taken
    verified_ = complete && (! hasChecksum_ || CRC_GET_DIGEST (crc_) == checksum_);
    return verified_;
}
