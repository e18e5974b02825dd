#include "solidblockdecoder.h"

#include "7zAlloc.h"
#include "7zCrc.h"
#include "Bra.h"
#include "Lzma2Dec.h"

#include <algorithm>
#include <system_error>

namespace
{
constexpr UInt64 kMethodLzma2 = 0x21;
constexpr UInt64 kMethodX86 = 0x3030103;

// Decoded bytes are handed over in steps of this size.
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

SolidBlockDecoder::SolidBlockDecoder (const CSzArEx& db, UInt32 folderIndex, const uint8_t* archive, uint8_t* buffer)
    : buffer_ (buffer)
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

    try
    {
        thread_ = std::thread (&SolidBlockDecoder::decode, this);
    }
    catch (const std::system_error&)
    {
        decode(); // no second thread: the same work, before the first entry is written
    }
}

SolidBlockDecoder::~SolidBlockDecoder()
{
    if (thread_.joinable())
        thread_.join();
}

void SolidBlockDecoder::decode()
{
    // The SDK's whole-block LZMA2 decoding, in steps: the same end conditions and errors.
    CLzma2Dec state;
    Lzma2Dec_CONSTRUCT (&state)
    SRes result = Lzma2Dec_AllocateProbs (&state, property_, &decoderAllocator);
    if (result == SZ_OK)
    {
        state.decoder.dic = buffer_;
        state.decoder.dicBufSize = size_;
        Lzma2Dec_Init (&state);

        size_t consumed = 0;
        for (;;)
        {
            const SizeT before = state.decoder.dicPos;
            const SizeT limit = std::min (size_, before + kStep);
            SizeT inProcessed = packedSize_ - consumed;
            ELzmaStatus status;
            result = Lzma2Dec_DecodeToDic (&state, limit, packed_ + consumed, &inProcessed, limit == size_ ? LZMA_FINISH_END : LZMA_FINISH_ANY,
                                           &status);
            consumed += inProcessed;
            if (result != SZ_OK)
                break;
            if (status == LZMA_STATUS_FINISHED_WITH_MARK)
            {
                if (state.decoder.dicPos != size_ || consumed != packedSize_)
                    result = SZ_ERROR_DATA;
                break;
            }
            if (inProcessed == 0 && state.decoder.dicPos == before)
            {
                result = SZ_ERROR_DATA;
                break;
            }
            {
                const std::lock_guard<std::mutex> lock (mutex_);
                decoded_ = state.decoder.dicPos;
            }
            advanced_.notify_one();
        }
        Lzma2Dec_FreeProbs (&state, &decoderAllocator);
    }

    {
        const std::lock_guard<std::mutex> lock (mutex_);
        if (result == SZ_OK)
            decoded_ = size_;
        result_ = result;
        done_ = true;
    }
    advanced_.notify_one();
}

void SolidBlockDecoder::filterReady (size_t decoded, bool complete)
{
    if (! x86Filter_)
    {
        final_ = decoded;
        return;
    }
    // The filter changes bytes in place, and the decoder still copies from the last dictionary
    // size of its output: only what lies behind that window may be filtered before the end.
    const size_t settled = complete ? decoded : (decoded > dictionary_ ? decoded - dictionary_ : 0);
    if (settled <= final_)
        return;
    // The filter looks up to four bytes ahead; what it leaves is taken again with the next bytes.
    // At the very end those last bytes stay as they are, as in a single pass over the block.
    const Byte* const end = z7_BranchConvSt_X86_Dec (buffer_ + final_, settled - final_, static_cast<UInt32> (final_), &filterState_);
    final_ = complete ? decoded : static_cast<size_t> (end - buffer_);
}

bool SolidBlockDecoder::waitFor (size_t end)
{
    if (end <= final_)
        return true;
    std::unique_lock<std::mutex> lock (mutex_);
    for (;;)
    {
        const size_t decoded = decoded_;
        const bool done = done_;
        const bool complete = done && result_ == SZ_OK;
        lock.unlock();
        filterReady (decoded, complete);
        if (end <= final_)
            return true;
        if (done)
            return false; // failed, or asked for more than the block holds
        lock.lock();
        advanced_.wait (lock, [&] { return decoded_ != decoded || done_; });
    }
}

bool SolidBlockDecoder::finish()
{
    if (finished_)
        return verified_;
    finished_ = true;
    if (thread_.joinable())
        thread_.join();
    if (result_ != SZ_OK || ! waitFor (size_))
        return false;
    verified_ = ! hasChecksum_ || CrcCalc (buffer_, size_) == checksum_;
    return verified_;
}
