#include "solidblockdecoder.h"

#include "7zAlloc.h"
#include "7zCrc.h"
#include "Bra.h"
#include "Lzma2Dec.h"
#include "memoryregion.h"
#include "systeminfo.h"

#include <algorithm>
#include <system_error>

namespace
{
constexpr UInt64 kMethodLzma2 = 0x21;
constexpr UInt64 kMethodX86 = 0x3030103;

// Decoded bytes are handed over in steps of this size; an abandoned block stops within one.
constexpr size_t kStep = 1 << 20;

const ISzAlloc decoderAllocator = { SzAlloc, SzFree };

bool readFolder (const CSzArEx& db, UInt32 folderIndex, CSzFolder& folder)
{
    const CSzAr& ar = db.db;
    CSzData coders;
    coders.Data = ar.CodersData + ar.FoCodersOffsets[folderIndex];
    coders.Size = ar.FoCodersOffsets[folderIndex + 1] - ar.FoCodersOffsets[folderIndex];
    return SzGetNextFolderItem (&folder, &coders) == SZ_OK && coders.Size == 0
           && folder.UnpackStream == ar.FoToMainUnpackSizeIndex[folderIndex];
}
} // namespace

bool SolidBlockDecoder::supports (const CSzArEx& db, UInt32 folderIndex, size_t archiveSize)
{
    CSzFolder folder;
    if (folderIndex >= db.db.NumFolders || ! readFolder (db, folderIndex, folder))
        return false;

    const CSzCoderInfo& main = folder.Coders[0];
    if (main.MethodID != kMethodLzma2 || main.NumStreams != 1 || main.PropsSize != 1 || folder.NumPackStreams != 1
        || folder.PackStreams[0] != 0)
        return false;
    if (folder.NumCoders == 1)
    {
        if (folder.NumBonds != 0)
            return false;
    }
    else if (folder.NumCoders == 2)
    {
        const CSzCoderInfo& filter = folder.Coders[1];
        if (filter.MethodID != kMethodX86 || filter.NumStreams != 1 || filter.PropsSize != 0 || folder.NumBonds != 1
            || folder.Bonds[0].InIndex != 1 || folder.Bonds[0].OutIndex != 0)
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

SolidBlockDecoder::SolidBlockDecoder (const CSzArEx& db, UInt32 folderIndex, const uint8_t* archive, uint8_t* buffer, unsigned threads,
                                      bool releaseRead)
    : releaseRead_ (releaseRead), buffer_ (buffer)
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

    pieces_ = findLzma2Pieces (packed_, packedSize_, size_);
    if (pieces_.empty())
        pieces_.push_back ({ 0, packedSize_, 0, size_ }); // decoded as one stream, which checks it
    progress_.resize (pieces_.size());

    const size_t wanted = std::min<size_t> (threads != 0 ? threads : processorCount(), pieces_.size());
    for (size_t i = 0; i < wanted; ++i)
    {
        try
        {
            threads_.emplace_back (&SolidBlockDecoder::work, this);
        }
        catch (const std::system_error&)
        {
            break; // as many as the system gives
        }
    }
    if (threads_.empty())
        work(); // no thread at all: the same work, before the first entry is written
}

SolidBlockDecoder::~SolidBlockDecoder()
{
    abandoned_ = true;
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
}

// Takes the pieces in order, so that the front of the block is always being decoded.
void SolidBlockDecoder::work()
{
    while (! stopTaking_ && ! abandoned_)
    {
        const size_t index = nextPiece_++;
        if (index >= pieces_.size())
            return;
        const SRes result = decodePiece (index);
        {
            const std::lock_guard<std::mutex> lock (mutex_);
            Progress& progress = progress_[index];
            progress.done = true;
            progress.result = result;
            if (result == SZ_OK)
                progress.decoded = pieces_[index].end - pieces_[index].begin;
            else
                stopTaking_ = true;
            ++changes_;
        }
        advanced_.notify_one();
    }
}

// The SDK's whole-block LZMA2 decoding, in steps, over one piece: the same end conditions and
// errors. A piece before the last ends where the next begins, between two chunks.
SRes SolidBlockDecoder::decodePiece (size_t index)
{
    const Lzma2Piece& piece = pieces_[index];
    const bool last = index + 1 == pieces_.size();
    const uint8_t* const in = packed_ + piece.packedBegin;
    const size_t inSize = piece.packedEnd - piece.packedBegin;
    const size_t size = piece.end - piece.begin;

    CLzma2Dec state;
    Lzma2Dec_CONSTRUCT (&state)
    SRes result = Lzma2Dec_AllocateProbs (&state, property_, &decoderAllocator);
    if (result != SZ_OK)
        return result;
    state.decoder.dic = buffer_ + piece.begin;
    state.decoder.dicBufSize = size;
    Lzma2Dec_Init (&state);

    size_t consumed = 0;
    for (;;)
    {
        if (abandoned_)
        {
            result = SZ_ERROR_PROGRESS;
            break;
        }
        const SizeT before = state.decoder.dicPos;
        const SizeT limit = std::min (size, before + kStep);
        SizeT inProcessed = inSize - consumed;
        ELzmaStatus status;
        result = Lzma2Dec_DecodeToDic (&state, limit, in + consumed, &inProcessed, last && limit == size ? LZMA_FINISH_END : LZMA_FINISH_ANY,
                                       &status);
        consumed += inProcessed;
        if (result != SZ_OK)
            break;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK)
        {
            if (! last || state.decoder.dicPos != size || consumed != inSize)
                result = SZ_ERROR_DATA;
            break;
        }
        if (! last && state.decoder.dicPos == size && consumed == inSize)
        {
            // Between two chunks exactly when an end marker here ends the stream.
            const Byte endMarker = 0;
            SizeT markerSize = 1;
            result = Lzma2Dec_DecodeToDic (&state, size, &endMarker, &markerSize, LZMA_FINISH_END, &status);
            if (result == SZ_OK && status != LZMA_STATUS_FINISHED_WITH_MARK)
                result = SZ_ERROR_DATA;
            break;
        }
        if (inProcessed == 0 && state.decoder.dicPos == before)
        {
            result = SZ_ERROR_DATA;
            break;
        }
        publish (index, state.decoder.dicPos);
    }
    Lzma2Dec_FreeProbs (&state, &decoderAllocator);
    // Each piece is read once: its packed pages need not stay in memory (a payload of gigabytes
    // would otherwise count whole). A neighbour's shared page at either end stays.
    if (releaseRead_)
        releaseFileBackedPages (in, inSize);
    return result;
}

void SolidBlockDecoder::publish (size_t index, size_t decoded)
{
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        progress_[index].decoded = decoded;
        ++changes_;
    }
    advanced_.notify_one();
}

// Called with the mutex held.
SolidBlockDecoder::Front SolidBlockDecoder::front()
{
    while (frontPiece_ < pieces_.size() && progress_[frontPiece_].done && progress_[frontPiece_].result == SZ_OK)
        ++frontPiece_;
    Front front;
    if (frontPiece_ == pieces_.size())
    {
        front.settled = size_;
        front.complete = true;
        return front;
    }
    const Progress& progress = progress_[frontPiece_];
    front.failed = progress.done;
    // The filter changes bytes in place, and the decoder still copies from the last dictionary
    // size of what it wrote since the piece began: only what lies behind that may be filtered.
    size_t reach = progress.decoded;
    if (x86Filter_)
        reach = reach > dictionary_ ? reach - dictionary_ : 0;
    front.settled = pieces_[frontPiece_].begin + reach;
    return front;
}

void SolidBlockDecoder::filterReady (const Front& front)
{
    if (front.settled <= final_)
        return;
    if (! x86Filter_)
    {
        final_ = front.settled;
        return;
    }
    // The filter looks up to four bytes ahead; what it leaves is taken again with the next bytes.
    // At the very end those last bytes stay as they are, as in a single pass over the block.
    const Byte* const end = z7_BranchConvSt_X86_Dec (buffer_ + final_, front.settled - final_, static_cast<UInt32> (final_), &filterState_);
    final_ = front.complete ? front.settled : static_cast<size_t> (end - buffer_);
}

bool SolidBlockDecoder::waitFor (size_t end)
{
    if (end <= final_)
        return true;
    std::unique_lock<std::mutex> lock (mutex_);
    for (;;)
    {
        const Front now = front();
        const size_t seen = changes_;
        lock.unlock();
        filterReady (now);
        if (end <= final_)
            return true;
        if (now.failed || now.complete)
            return false; // failed, or asked for more than the block holds
        lock.lock();
        advanced_.wait (lock, [&] { return changes_ != seen; });
    }
}

bool SolidBlockDecoder::finish()
{
    if (finished_)
        return verified_;
    finished_ = true;
    for (std::thread& thread : threads_)
        if (thread.joinable())
            thread.join();
    bool complete = false;
    {
        const std::lock_guard<std::mutex> lock (mutex_);
        complete = front().complete;
    }
    if (! complete || ! waitFor (size_))
        return false;
    verified_ = ! hasChecksum_ || CrcCalc (buffer_, size_) == checksum_;
    return verified_;
}
