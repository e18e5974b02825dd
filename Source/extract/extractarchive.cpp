#include "extractarchive.h"

#include "7z.h"
#include "7zCrc.h"
#include "archiveallocator.h"
#include "archivewalk.h"
#include "ioutputer.h"
#include "systeminfo.h"

#include <new>
#include <stdexcept>
#include <vector>

namespace
{
constexpr size_t kLookBufferSize = 1 << 14;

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

bool walk (CSzArEx& db, MemorySeekInStream& stream, ILookInStream* reader, ISzAllocPtr allocator, IOutputer& outputer)
{
    // Names and tables sized by the archive's header are allocated on the way: memory running out
    // fails this archive like a damaged one, never the process.
    try
    {
        ArchiveWalk walk (db, stream, reader, allocator, outputer);
        return walk.run();
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    catch (const std::length_error&)
    {
        return false;
    }
}
} // namespace

bool extractArchive (MemorySeekInStream& stream, IOutputer& outputer)
{
    CrcGenerateTable();
    // One allocator serves as the SDK's main and temporary pair: both are malloc and free here.
    ArchiveAllocator allocator;
    CSzArEx db;
    SzArEx_Init (&db);

    Byte lookBuffer[kLookBufferSize];
    CLookToRead2 reader {};
    LookToRead2_CreateVTable (&reader, False);
    reader.buf = lookBuffer;
    reader.bufSize = kLookBufferSize;
    reader.realStream = &stream.vt;
    LookToRead2_INIT (&reader);

    // Every entry needs a name, which a damaged header may not give.
    const bool extracted = SzArEx_Open (&db, &reader.vt, allocator.get(), allocator.get()) == SZ_OK
                           && (db.NumFiles == 0 || db.FileNameOffsets != nullptr) && declaredSizesFit (db, outputer)
                           && walk (db, stream, &reader.vt, allocator.get(), outputer);
    SzArEx_Free (&db, allocator.get());
    return extracted;
}
