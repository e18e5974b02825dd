#pragma once

#include "7zTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

class IOutputer;
class TwThread;

// The archive bytes in memory, read by the 7z decoder through the SDK's seek-stream interface.
struct MemorySeekInStream
{
    ISeekInStream vt;
    const uint8_t* data;
    uint32_t size;
    uint32_t pos;

    MemorySeekInStream (const uint8_t* bytes, uint32_t count);
};

// The install worker's first job: unpacks the payload resource into a fresh extraction
// directory, reporting progress per entry, then queues the deployment job on the same worker.
void extractionJob (TwThread& worker);

// Makes the extraction directory: <temp>Install-<product>\Install<seconds>0x<4 hex digits>.
std::wstring createExtractDir();

// Unpacks a 7z archive held in memory into a directory.
bool extractPayload (const uint8_t* bytes, size_t count, const std::wstring& directory);

// Walks the archive's entries in order, decoding each solid block once, and hands every entry to
// the outputer. False on any decoder or output failure (the walk stops there).
bool extractArchive (MemorySeekInStream& stream, IOutputer& outputer);
