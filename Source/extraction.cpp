#include "extraction.h"

#include "7z.h"
#include "7zAlloc.h"
#include "7zCrc.h"
#include "deployment.h"
#include "diskoutputer.h"
#include "fileops.h"
#include "installer.h"
#include "installsettings.h"
#include "resources.h"
#include "twpath.h"
#include "twthread.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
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

const ISzAlloc mainAllocator = { SzAlloc, SzFree };
const ISzAlloc tempAllocator = { SzAllocTemp, SzFreeTemp };

// The whole-block cache of SzArEx_Extract and the growing name buffer, freed on every way out.
struct DecodeState
{
    UInt32 blockIndex = 0xFFFFFFFF;
    Byte* outBuffer = nullptr;
    size_t outBufferSize = 0;
    std::vector<UInt16> name;

    ~DecodeState() { ISzAlloc_Free (&mainAllocator, outBuffer); }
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

bool extractArchive (MemorySeekInStream& stream, IOutputer& outputer)
{
    CrcGenerateTable();
    CSzArEx db;
    SzArEx_Init (&db);

    std::vector<Byte> lookBuffer (kLookBufferSize);
    CLookToRead2 reader {};
    LookToRead2_CreateVTable (&reader, False);
    reader.buf = lookBuffer.data();
    reader.bufSize = lookBuffer.size();
    reader.realStream = &stream.vt;
    LookToRead2_INIT (&reader);

    SRes result = SzArEx_Open (&db, &reader.vt, &mainAllocator, &tempAllocator);
    if (result != SZ_OK)
    {
        SzArEx_Free (&db, &mainAllocator);
        return false;
    }

    DecodeState state;
    for (UInt32 i = 0; i < db.NumFiles; ++i)
    {
        const size_t length = SzArEx_GetFileNameUtf16 (&db, i, nullptr);
        if (length > state.name.size())
            state.name.resize (length);
        SzArEx_GetFileNameUtf16 (&db, i, state.name.data());

        const bool isDirectory = SzArEx_IsDir (&db, i);
        size_t offset = 0;
        size_t entrySize = 0;
        if (! isDirectory)
        {
            result = SzArEx_Extract (&db, &reader.vt, i, &state.blockIndex, &state.outBuffer, &state.outBufferSize, &offset, &entrySize,
                                     &mainAllocator, &tempAllocator);
            if (result != SZ_OK)
                break;
        }

        if (! outputer.outputEntry (nameToWide (state.name), isDirectory, state.outBuffer + offset, &entrySize))
        {
            result = SZ_ERROR_FAIL;
            break;
        }
        outputer.onProgress (i, db.NumFiles);
    }

    SzArEx_Free (&db, &mainAllocator);
    return result == SZ_OK;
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
