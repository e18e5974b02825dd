#pragma once

#include "7z.h"
#include "blockbuffer.h"

#include <memory>
#include <string>
#include <vector>

class IOutputer;
class SolidBlockDecoder;
class SpillFile;
struct MemorySeekInStream;

// Walks the entries of an opened archive in order and hands each to the outputer. A solid block
// the pipelined decoder takes is decoded on threads of its own through a few windows while its
// entries are written here, stretch by stretch; any other block is decoded whole by the SDK first.
// Either way each block is decoded once, and the reports and failures are those of decoding every
// block whole before writing its first entry: the reports of a pipelined block's entries wait until
// the whole block has proved sound, and nothing bound outside the outputer's folder is written
// before its block has. For that proof the rest of the block from such an entry on is kept in a
// spill file in the outputer's private folder, where it has room (else held in memory), and the
// entries are written from there. The next block
// starts decoding while the running one ends, in the windows' memory this one leaves.
class ArchiveWalk
{
public:
    // The archive, its stream and reader stay the caller's, and must outlive the walk.
    ArchiveWalk (CSzArEx& db, MemorySeekInStream& stream, ILookInStream* reader, ISzAllocPtr allocator, IOutputer& outputer);
    ~ArchiveWalk();

    ArchiveWalk (const ArchiveWalk&) = delete;
    ArchiveWalk& operator= (const ArchiveWalk&) = delete;

    // Every entry in order; false at the first that fails.
    bool run();

private:
    bool _entry (UInt32 index);
    std::wstring _entryName (UInt32 index);
    bool _decodedEntry (UInt32 index, const std::wstring& name);
    bool _pipelinedEntry (UInt32 index, UInt32 folder, const std::wstring& name);
    bool _startBlock (UInt32 folder);
    void _decodeAhead (UInt32 folder);
    bool _proveBlockSound();
    bool _endBlock();
    void _report();
    bool _failed();
    void _dropCachedBlock();

    CSzArEx& db_;
    MemorySeekInStream& stream_;
    ILookInStream* const reader_;
    ISzAllocPtr const allocator_;
    IOutputer& outputer_;
    const std::wstring spillFolder_; // the outputer's, where a block's bytes may wait on the disk
    std::vector<UInt32> lastEntryOfBlock_;

    // The whole-block cache of SzArEx_Extract, freed on every way out.
    UInt32 cachedBlock_ = static_cast<UInt32> (-1);
    Byte* cachedBuffer_ = nullptr;
    size_t cachedBufferSize_ = 0;
    std::vector<UInt16> name_;

    std::unique_ptr<SolidBlockDecoder> pipelined_;
    UInt32 pipelinedFolder_ = static_cast<UInt32> (-1);
    std::unique_ptr<SolidBlockDecoder> upcoming_;
    UInt32 upcomingFolder_ = static_cast<UInt32> (-1);
    // The rest of the running block from heldFrom_ on (its offset in the block), once proved sound:
    // in the spill file, or else in memory.
    std::unique_ptr<SpillFile> spill_;
    BlockBuffer held_;
    const uint8_t* heldBytes_ = nullptr;
    UInt64 heldFrom_ = 0;
    bool verified_ = true; // the running block decoded whole and passed its own checksum
    bool proven_ = true;   // ... and every file of it passed its own
    UInt32 handled_ = 0;
    UInt32 reported_ = 0;
};
