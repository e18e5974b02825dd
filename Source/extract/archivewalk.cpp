#include "archivewalk.h"

#include "7zCrc.h"
#include "ioutputer.h"
#include "memoryseekinstream.h"
#include "solidblockdecoder.h"

#include <algorithm>

namespace
{
constexpr UInt32 kNoBlock = static_cast<UInt32> (-1);

// A block up to this size is decoded as one piece, on one processor: the next block is started
// beside it. The budget's slack covers its buffer beside the largest block's.
constexpr UInt64 kSmallBlock = 16 << 20;

std::wstring nameToWide (const std::vector<UInt16>& name)
{
    // UTF-16 code units as stored; pairs are joined where wide characters are 32-bit.
    std::wstring text;
    for (size_t i = 0; i < name.size() && name[i] != 0; ++i)
    {
        uint32_t unit = name[i];
        if (sizeof (wchar_t) == 4 && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF)
        {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (name[i + 1] - 0xDC00u);
            ++i;
        }
        text.push_back (static_cast<wchar_t> (unit));
    }
    return text;
}
} // namespace

ArchiveWalk::ArchiveWalk (CSzArEx& db, MemorySeekInStream& stream, ILookInStream* reader, ISzAllocPtr allocator, IOutputer& outputer)
    : db_ (db), stream_ (stream), reader_ (reader), allocator_ (allocator), outputer_ (outputer), lastEntryOfBlock_ (db.db.NumFolders, 0)
{
    for (UInt32 i = 0; i < db_.NumFiles; ++i)
        if (db_.FileToFolder[i] != kNoBlock)
            lastEntryOfBlock_[db_.FileToFolder[i]] = i;
}

ArchiveWalk::~ArchiveWalk()
{
    // The decoders go before the buffers they write into.
    pipelined_.reset();
    ahead_.reset();
    _dropCachedBlock();
}

bool ArchiveWalk::run()
{
    for (UInt32 i = 0; i < db_.NumFiles; ++i)
        if (! _entry (i))
            return _failed();
    return true;
}

std::wstring ArchiveWalk::_entryName (UInt32 index)
{
    const size_t length = SzArEx_GetFileNameUtf16 (&db_, index, nullptr);
    if (length > name_.size())
        name_.resize (length);
    SzArEx_GetFileNameUtf16 (&db_, index, name_.data());
    return nameToWide (name_);
}

bool ArchiveWalk::_entry (UInt32 index)
{
    const std::wstring name = _entryName (index);
    const bool isDirectory = SzArEx_IsDir (&db_, index);
    const UInt32 folder = db_.FileToFolder[index];
    const bool inBlock = ! isDirectory && folder != kNoBlock;
    const bool outside = outputer_.writesOutside (name);

    if (inBlock && ! (pipelined_ && pipelinedFolder_ == folder) && ! _startBlock (folder))
        return false;
    // An entry bound outside the outputer's folder would stay there if its block turned out
    // damaged later on: the running block must prove sound first, even when this entry is its
    // first and its own bytes are already checked.
    if (outside && pipelined_ && ! _proveBlockSound())
        return false;

    if (! inBlock)
    {
        size_t none = 0;
        if (! outputer_.outputEntry (name, isDirectory, nullptr, &none))
            return false;
    }
    else if (pipelined_ ? ! _pipelinedEntry (index, folder, name, outside) : ! _decodedEntry (index, name))
    {
        return false;
    }

    handled_ = index + 1;
    if (! pipelined_ || verified_)
        _report();
    if (pipelined_ && folder == pipelinedFolder_ && index == lastEntryOfBlock_[folder])
        return _endBlock();
    return true;
}

// A file of a block the SDK decodes whole: checked, then written.
bool ArchiveWalk::_decodedEntry (UInt32 index, const std::wstring& name)
{
    size_t offset = 0;
    size_t size = 0;
    if (SzArEx_Extract (&db_, reader_, index, &cachedBlock_, &cachedBuffer_, &cachedBufferSize_, &offset, &size, allocator_, allocator_)
        != SZ_OK)
        return false;
    return outputer_.outputEntry (name, false, cachedBuffer_ + offset, &size);
}

// A file of the pipelined block: written as its bytes arrive, its checksum taken on the way; one
// bound for outside the outputer's folder only once whole and checked (its block has settled).
bool ArchiveWalk::_pipelinedEntry (UInt32 index, UInt32 folder, const std::wstring& name, bool outside)
{
    const UInt64 begin = db_.UnpackPositions[index] - db_.UnpackPositions[db_.FolderToFile[folder]];
    size_t size = static_cast<size_t> (db_.UnpackPositions[index + 1] - db_.UnpackPositions[index]);
    if (begin + size > pipelined_->size())
        return false;
    const uint8_t* const data = buffer_.data() + begin;
    const bool checked = SzBitWithVals_Check (&db_.CRCs, index);
    UInt32 crc = CRC_INIT_VAL;
    size_t summed = 0;
    const auto ready = [&] (size_t count) {
        if (! pipelined_->waitFor (static_cast<size_t> (begin) + count))
            return false;
        if (checked && count > summed)
            crc = CrcUpdate (crc, data + summed, count - summed);
        summed = std::max (summed, count);
        return true;
    };
    const auto matches = [&] { return ! checked || CRC_GET_DIGEST (crc) == db_.CRCs.Vals[index]; };

    if (outside)
        return ready (size) && matches() && outputer_.outputEntry (name, false, data, &size);
    return outputer_.outputArrivingEntry (name, data, size, ready) && ready (size) && matches();
}

bool ArchiveWalk::_startBlock (UInt32 folder)
{
    if (pipelined_ && ! _endBlock())
        return false;
    if (ahead_ && aheadFolder_ == folder)
    {
        pipelined_ = std::move (ahead_);
        buffer_.swap (aheadBuffer_);
        aheadBuffer_.release(); // the small block's, done with
    }
    else
    {
        ahead_.reset();
        aheadBuffer_.release();
        if (! SolidBlockDecoder::supports (db_, folder, stream_.size))
        {
            buffer_.release();
            return true; // the SDK decodes it in SzArEx_Extract
        }
        const UInt64 size = SzAr_GetFolderUnpackSize (&db_.db, folder);
        if (! buffer_.reserve (static_cast<size_t> (size)))
            return false;
        pipelined_ = std::make_unique<SolidBlockDecoder> (db_, folder, stream_.data, buffer_.data(), 0, stream_.fileBacked);
    }
    _dropCachedBlock(); // of no further use
    pipelinedFolder_ = folder;
    verified_ = false;
    proven_ = false;
    _readAhead (folder);
    return true;
}

// While a small block decodes on one processor, the next one starts on the others. Without the
// memory for it the walk goes on as it would have: the next block is tried again when reached.
void ArchiveWalk::_readAhead (UInt32 folder)
{
    const UInt32 next = folder + 1;
    if (SzAr_GetFolderUnpackSize (&db_.db, folder) > kSmallBlock || next >= db_.db.NumFolders
        || ! SolidBlockDecoder::supports (db_, next, stream_.size))
        return;
    if (! aheadBuffer_.reserve (static_cast<size_t> (SzAr_GetFolderUnpackSize (&db_.db, next))))
        return;
    ahead_ = std::make_unique<SolidBlockDecoder> (db_, next, stream_.data, aheadBuffer_.data(), 0, stream_.fileBacked);
    aheadFolder_ = next;
}

// Waits for the rest of the running block; its held-back reports follow if it is sound.
bool ArchiveWalk::_settle()
{
    if (verified_)
        return true;
    if (! pipelined_->finish())
        return false;
    verified_ = true;
    _report();
    return true;
}

// Settles the running block and checks every file of it against its checksum: a block whose last
// file is damaged may still decode to its full length.
bool ArchiveWalk::_proveBlockSound()
{
    if (proven_)
        return true;
    if (! _settle())
        return false;
    const UInt64 start = db_.UnpackPositions[db_.FolderToFile[pipelinedFolder_]];
    for (UInt32 i = db_.FolderToFile[pipelinedFolder_]; i <= lastEntryOfBlock_[pipelinedFolder_]; ++i)
    {
        if (db_.FileToFolder[i] != pipelinedFolder_ || ! SzBitWithVals_Check (&db_.CRCs, i))
            continue;
        const UInt64 offset = db_.UnpackPositions[i] - start;
        const UInt64 size = db_.UnpackPositions[i + 1] - db_.UnpackPositions[i];
        if (offset + size > pipelined_->size() || CrcCalc (buffer_.data() + offset, static_cast<size_t> (size)) != db_.CRCs.Vals[i])
            return false;
    }
    proven_ = true;
    return true;
}

bool ArchiveWalk::_endBlock()
{
    const bool sound = _settle();
    pipelined_.reset();
    return sound;
}

void ArchiveWalk::_report()
{
    for (; reported_ < handled_; ++reported_)
        outputer_.onProgress (reported_, db_.NumFiles);
}

// An entry failed: the entries before it count as handled only if their block is sound.
bool ArchiveWalk::_failed()
{
    if (pipelined_)
        _endBlock();
    return false;
}

void ArchiveWalk::_dropCachedBlock()
{
    ISzAlloc_Free (allocator_, cachedBuffer_);
    cachedBuffer_ = nullptr;
    cachedBufferSize_ = 0;
    cachedBlock_ = kNoBlock;
}
