#include "archivewalk.h"

#include "7zCrc.h"
#include "ioutputer.h"
#include "memoryregion.h"
#include "memoryseekinstream.h"
#include "solidblockdecoder.h"
#include "spillfile.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr UInt32 kNoBlock = static_cast<UInt32> (-1);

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
    : db_ (db), stream_ (stream), reader_ (reader), allocator_ (allocator), outputer_ (outputer), spillFolder_ (outputer.spillFolder()),
      lastEntryOfBlock_ (db.db.NumFolders, 0)
{
    for (UInt32 i = 0; i < db_.NumFiles; ++i)
        if (db_.FileToFolder[i] != kNoBlock)
            lastEntryOfBlock_[db_.FileToFolder[i]] = i;
}

ArchiveWalk::~ArchiveWalk()
{
    upcoming_.reset();
    pipelined_.reset();
    spill_.reset();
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
    else if (pipelined_ ? ! _pipelinedEntry (index, folder, name) : ! _decodedEntry (index, name))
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
    if (SzArEx_Extract (&db_, reader_, index, &cachedBlock_, &cachedBuffer_, &cachedBufferSize_, &offset, &size, allocator_, allocator_) != SZ_OK)
        return false;
    return outputer_.outputEntry (name, false, cachedBuffer_ + offset, &size);
}

// A file of the pipelined block: written stretch by stretch as its bytes arrive, its checksum taken
// on the way; from a block already proved sound, written from the bytes held.
bool ArchiveWalk::_pipelinedEntry (UInt32 index, UInt32 folder, const std::wstring& name)
{
    const UInt64 begin = db_.UnpackPositions[index] - db_.UnpackPositions[db_.FolderToFile[folder]];
    size_t size = static_cast<size_t> (db_.UnpackPositions[index + 1] - db_.UnpackPositions[index]);
    if (begin + size > pipelined_->size())
        return false;
    if (proven_)
    {
        const uint8_t* const bytes = heldBytes_ + (begin - heldFrom_);
        const bool written = outputer_.outputEntry (name, false, bytes, &size);
        if (spill_)
            releaseFileBackedPages (bytes, size); // read once: the block's rest never counts whole
        return written;
    }
    if (begin != pipelined_->position())
        return false; // the block's files follow each other

    const bool checked = SzBitWithVals_Check (&db_.CRCs, index);
    UInt32 crc = CRC_INIT_VAL;
    size_t taken = 0;
    const auto next = [&] (const uint8_t*& data, size_t& count) {
        if (taken == size || ! pipelined_->next (size - taken, data, count))
            return false;
        if (checked)
            crc = CrcUpdate (crc, data, count);
        taken += count;
        return true;
    };
    if (! outputer_.outputStreamedEntry (name, size, next))
        return false;
    return taken == size && (! checked || CRC_GET_DIGEST (crc) == db_.CRCs.Vals[index]);
}

bool ArchiveWalk::_startBlock (UInt32 folder)
{
    if (pipelined_ && ! _endBlock())
        return false;
    if (! SolidBlockDecoder::supports (db_, folder, stream_.size))
        return true;    // the SDK decodes it in SzArEx_Extract
    _dropCachedBlock(); // of no further use
    // A block decoded ahead has the whole budget since the one before it ended.
    if (upcoming_ && upcomingFolder_ == folder)
        pipelined_ = std::move (upcoming_);
    else
        pipelined_ = std::make_unique<SolidBlockDecoder> (db_, folder, stream_.data, 0, stream_.fileBacked, SolidBlockDecoder::kWindowBudget, 0,
                                                          spillFolder_);
    upcoming_.reset();
    pipelinedFolder_ = folder;
    verified_ = false;
    proven_ = false;
    _decodeAhead (folder + 1);
    return true;
}

// The block after the running one begins decoding in the windows' memory the running one leaves
// (the whole budget once that one ends), so that no processor waits while a block ends and the
// next begins: a small block decoded on one thread, or the last piece of a large one.
void ArchiveWalk::_decodeAhead (UInt32 folder)
{
    if (folder >= db_.db.NumFolders || db_.FolderToFile[folder + 1] == db_.FolderToFile[folder]
        || ! SolidBlockDecoder::supports (db_, folder, stream_.size))
        return;
    upcoming_ = std::make_unique<SolidBlockDecoder> (db_, folder, stream_.data, 0, stream_.fileBacked, SolidBlockDecoder::kWindowBudget,
                                                     std::max<size_t> (1, pipelined_->windowMemory()), spillFolder_);
    upcomingFolder_ = folder;
}

// Takes the rest of the running block (from the first file not yet written), holds it, and checks
// the block against its checksum and each of those files against its own; the files before were
// checked as they were written. A block whose last file is damaged may still decode to its full
// length.
bool ArchiveWalk::_proveBlockSound()
{
    if (proven_)
        return true;
    const UInt64 start = db_.UnpackPositions[db_.FolderToFile[pipelinedFolder_]];
    heldFrom_ = pipelined_->position();
    const size_t rest = pipelined_->size() - static_cast<size_t> (heldFrom_);
    // On the disk the memory stays the decoder's windows whatever the block's size; the folder
    // then needs room for the rest of the block twice over, for a while.
    if (rest > 0 && ! spillFolder_.empty() && outputer_.canHold (rest))
        spill_ = SpillFile::create (spillFolder_);
    if (! spill_ && ! held_.reserve (rest))
        return false;
    for (size_t gathered = 0; gathered < rest;)
    {
        const uint8_t* data = nullptr;
        size_t count = 0;
        if (! pipelined_->next (rest - gathered, data, count))
            return false;
        if (! spill_)
            std::memcpy (held_.data() + gathered, data, count);
        else if (! spill_->append (data, count))
            return false;
        gathered += count;
    }
    if (! pipelined_->finish())
        return false;
    verified_ = true;
    heldBytes_ = spill_ ? spill_->map() : held_.data();
    if (rest > 0 && heldBytes_ == nullptr)
        return false;
    for (UInt32 i = db_.FolderToFile[pipelinedFolder_]; i <= lastEntryOfBlock_[pipelinedFolder_]; ++i)
    {
        if (db_.FileToFolder[i] != pipelinedFolder_ || ! SzBitWithVals_Check (&db_.CRCs, i) || db_.UnpackPositions[i] - start < heldFrom_)
            continue;
        const UInt64 offset = db_.UnpackPositions[i] - start - heldFrom_;
        const UInt64 size = db_.UnpackPositions[i + 1] - db_.UnpackPositions[i];
        if (offset + size > rest || CrcCalc (heldBytes_ + offset, static_cast<size_t> (size)) != db_.CRCs.Vals[i])
            return false;
        if (spill_)
            releaseFileBackedPages (heldBytes_ + offset, static_cast<size_t> (size));
    }
    proven_ = true;
    _report();
    return true;
}

// Takes what is left of the running block; its held-back reports follow if it is sound.
bool ArchiveWalk::_endBlock()
{
    const bool sound = pipelined_->finish();
    pipelined_.reset();
    heldBytes_ = nullptr;
    spill_.reset();
    held_.release();
    if (upcoming_ && sound)
        upcoming_->grow(); // the windows' memory is free
    else
        upcoming_.reset();
    if (! sound)
        return false;
    verified_ = true;
    _report();
    return true;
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
