#include "extraction.h"

#include "7z.h"
#include "7zCrc.h"
#include "archiveallocator.h"
#include "blockbuffer.h"
#include "deployment.h"
#include "diskoutputer.h"
#include "fileops.h"
#include "installer.h"
#include "installsettings.h"
#include "solidblock.h"
#include "systeminfo.h"
#include "resources.h"
#include "twpath.h"
#include "twthread.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kPayloadResourceId = 102;
constexpr size_t kLookBufferSize = 1 << 14;

SRes readMemory (ISeekInStreamPtr p, void* buffer, size_t* size)
{
    auto* stream = reinterpret_cast<MemorySeekInStream*> (const_cast<ISeekInStream*> (p));
    if (static_cast<uint64_t> (stream->pos) + *size > stream->size)
        return SZ_ERROR_ARCHIVE;
    std::memcpy (buffer, stream->data + stream->pos, *size);
    stream->pos += static_cast<uint32_t> (*size);
    return SZ_OK;
}

SRes seekMemory (ISeekInStreamPtr p, Int64* position, ESzSeek origin)
{
    auto* stream = reinterpret_cast<MemorySeekInStream*> (const_cast<ISeekInStream*> (p));
    switch (origin)
    {
        case SZ_SEEK_SET: stream->pos = static_cast<uint32_t> (*position); break;
        case SZ_SEEK_CUR: stream->pos = static_cast<uint32_t> (stream->pos + *position); break;
        case SZ_SEEK_END: stream->pos = static_cast<uint32_t> (stream->size - *position); break;
        default: break;
    }
    *position = static_cast<Int64> (stream->pos);
    return SZ_OK;
}

// The whole-block cache of SzArEx_Extract and the growing name buffer, freed on every way out.
struct DecodeState
{
    explicit DecodeState (ISzAllocPtr blockAllocator) : allocator (blockAllocator) {}
    ~DecodeState() { ISzAlloc_Free (allocator, outBuffer); }

    ISzAllocPtr const allocator;
    UInt32 blockIndex = 0xFFFFFFFF;
    Byte* outBuffer = nullptr;
    size_t outBufferSize = 0;
    std::vector<UInt16> name;
};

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

// An archive whose declared sizes no system could hold fails before anything is written: each
// block is decoded whole in memory, and the files must fit into the outputer's folder. Otherwise
// a few bytes claiming terabytes would fill the memory or the disk before the decoder notices.
bool declaredSizesFit (const CSzArEx& db, const IOutputer& outputer)
{
    const uint64_t memory = physicalMemorySize();
    for (UInt32 folder = 0; folder < db.db.NumFolders; ++folder)
        if (memory != 0 && SzAr_GetFolderUnpackSize (&db.db, folder) > memory)
            return false;

    uint64_t files = 0;
    for (UInt32 i = 0; i < db.NumFiles; ++i)
    {
        const uint64_t size = SzArEx_GetFileSize (&db, i);
        files = size > UINT64_MAX - files ? UINT64_MAX : files + size;
    }
    return outputer.canHold (files);
}
} // namespace

MemorySeekInStream::MemorySeekInStream (const uint8_t* bytes, uint32_t count) : data (bytes), size (count), pos (0)
{
    vt.Read = readMemory;
    vt.Seek = seekMemory;
}

std::wstring createExtractDir()
{
    const int32_t seconds = static_cast<int32_t> (std::time (nullptr));
    std::srand (static_cast<unsigned> (seconds));
    const int number = std::rand() % 65535;

    wchar_t leaf[64];
    std::swprintf (leaf, 64, L"%lcInstall%d0x%04x", kTwPathSeparator, seconds, number);
    const std::wstring path = tempFolderPath() + L"Install-" + InstallSettings::getProductName() + leaf;
    ensureDirectory (path);
    return path;
}

namespace
{
// Walks the entries in order. A solid block the pipelined decoder takes is decoded on a second
// thread while its entries are written here; any other block is decoded whole by the SDK first.
// Either way each block is decoded once, and the reports and failures are those of decoding every
// block whole before writing its first entry: the reports of a pipelined block's entries wait
// until the whole block has proved sound, and an entry that would be written outside the
// outputer's folder waits for that too.
class ArchiveWalk
{
public:
    ArchiveWalk (CSzArEx& db, MemorySeekInStream& stream, ILookInStream* reader, ISzAllocPtr allocator, IOutputer& outputer)
        : db_ (db), stream_ (stream), reader_ (reader), allocator_ (allocator), outputer_ (outputer), lastEntryOfBlock_ (db.db.NumFolders, 0),
          state_ (allocator)
    {
        for (UInt32 i = 0; i < db_.NumFiles; ++i)
            if (db_.FileToFolder[i] != static_cast<UInt32> (-1))
                lastEntryOfBlock_[db_.FileToFolder[i]] = i;
    }

    bool run()
    {
        for (UInt32 i = 0; i < db_.NumFiles; ++i)
            if (! entry (i))
                return failed();
        return true;
    }

private:
    bool entry (UInt32 index)
    {
        const size_t length = SzArEx_GetFileNameUtf16 (&db_, index, nullptr);
        if (length > state_.name.size())
            state_.name.resize (length);
        SzArEx_GetFileNameUtf16 (&db_, index, state_.name.data());
        const std::wstring name = nameToWide (state_.name);

        const bool isDirectory = SzArEx_IsDir (&db_, index);
        const UInt32 folder = db_.FileToFolder[index];
        const bool outside = outputer_.writesOutside (name);
        if (pipelined_ && ! verified_ && outside && ! settle())
            return false;

        if (isDirectory || folder == static_cast<UInt32> (-1))
        {
            size_t none = 0;
            if (! outputer_.outputEntry (name, isDirectory, nullptr, &none))
                return false;
        }
        else
        {
            if (! (pipelined_ && pipelinedFolder_ == folder) && ! startBlock (folder))
                return false;
            if (pipelined_ ? ! pipelinedEntry (index, folder, name, outside) : ! decodedEntry (index, name))
                return false;
        }

        handled_ = index + 1;
        if (! pipelined_ || verified_)
            report();
        if (pipelined_ && folder == pipelinedFolder_ && index == lastEntryOfBlock_[folder])
            return endBlock();
        return true;
    }

    // A file of a block the SDK decodes whole: checked, then written.
    bool decodedEntry (UInt32 index, const std::wstring& name)
    {
        size_t offset = 0;
        size_t size = 0;
        if (SzArEx_Extract (&db_, reader_, index, &state_.blockIndex, &state_.outBuffer, &state_.outBufferSize, &offset, &size, allocator_,
                            allocator_)
            != SZ_OK)
            return false;
        return outputer_.outputEntry (name, false, state_.outBuffer + offset, &size);
    }

    // A file of the pipelined block: written as its bytes arrive, its checksum taken on the way;
    // one bound for outside the outputer's folder only once whole and checked.
    bool pipelinedEntry (UInt32 index, UInt32 folder, const std::wstring& name, bool outside)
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

    bool startBlock (UInt32 folder)
    {
        if (pipelined_ && ! endBlock())
            return false;
        if (! SolidBlockDecoder::supports (db_, folder, stream_.size))
        {
            buffer_.release();
            return true; // the SDK decodes it in SzArEx_Extract
        }
        const UInt64 size = SzAr_GetFolderUnpackSize (&db_.db, folder);
        if (! buffer_.reserve (static_cast<size_t> (size)))
            return false;
        // The SDK's cached block is of no further use.
        ISzAlloc_Free (allocator_, state_.outBuffer);
        state_.outBuffer = nullptr;
        state_.blockIndex = static_cast<UInt32> (-1);

        pipelined_ = std::make_unique<SolidBlockDecoder> (db_, folder, stream_.data, buffer_.data());
        pipelinedFolder_ = folder;
        verified_ = false;
        return true;
    }

    // Waits for the rest of the running block; its held-back reports follow if it is sound.
    bool settle()
    {
        if (verified_)
            return true;
        if (! pipelined_->finish())
            return false;
        verified_ = true;
        report();
        return true;
    }

    bool endBlock()
    {
        const bool sound = settle();
        pipelined_.reset();
        return sound;
    }

    void report()
    {
        for (; reported_ < handled_; ++reported_)
            outputer_.onProgress (reported_, db_.NumFiles);
    }

    // An entry failed: the entries before it count as handled only if their block is sound.
    bool failed()
    {
        if (pipelined_)
            endBlock();
        return false;
    }

    CSzArEx& db_;
    MemorySeekInStream& stream_;
    ILookInStream* const reader_;
    ISzAllocPtr const allocator_;
    IOutputer& outputer_;
    std::vector<UInt32> lastEntryOfBlock_;

    DecodeState state_;
    BlockBuffer buffer_;
    std::unique_ptr<SolidBlockDecoder> pipelined_;
    UInt32 pipelinedFolder_ = static_cast<UInt32> (-1);
    bool verified_ = true;
    UInt32 handled_ = 0;
    UInt32 reported_ = 0;
};
} // namespace

bool extractArchive (MemorySeekInStream& stream, IOutputer& outputer)
{
    CrcGenerateTable();
    // One allocator serves as the SDK's main and temporary pair: both are malloc and free here.
    ArchiveAllocator allocator;
    CSzArEx db;
    SzArEx_Init (&db);

    std::vector<Byte> lookBuffer (kLookBufferSize);
    CLookToRead2 reader {};
    LookToRead2_CreateVTable (&reader, False);
    reader.buf = lookBuffer.data();
    reader.bufSize = lookBuffer.size();
    reader.realStream = &stream.vt;
    LookToRead2_INIT (&reader);

    // Every entry needs a name, which a damaged header may not give.
    bool extracted = SzArEx_Open (&db, &reader.vt, allocator.get(), allocator.get()) == SZ_OK
                     && (db.NumFiles == 0 || db.FileNameOffsets != nullptr) && declaredSizesFit (db, outputer);
    if (extracted)
    {
        ArchiveWalk walk (db, stream, &reader.vt, allocator.get(), outputer);
        extracted = walk.run();
    }
    SzArEx_Free (&db, allocator.get());
    return extracted;
}

bool extractPayload (const uint8_t* bytes, size_t count, const std::wstring& directory)
{
    if (count > 0xFFFFFFFFu)
        return false; // the stream counts in 32 bits
    MemorySeekInStream stream (bytes, static_cast<uint32_t> (count));
    CDiskOutputer outputer (directory);
    return extractArchive (stream, outputer);
}

void extractionJob (TwThread& worker)
{
    InstallerApp* const controller = InstallerApp::instance();
    controller->notifyExtractionStarted();

    const auto payload = loadResource (L"BINARY", kPayloadResourceId);
    if (! payload)
    {
        controller->notifyExtractionFailed();
        return;
    }

    const std::wstring directory = createExtractDir();
    InstallSettings::setExtractDir (directory);

    if (extractPayload (payload->bytes.get(), payload->size, directory))
        worker.postTask (deploymentJob);
    else
        controller->notifyExtractionFailed();
}
