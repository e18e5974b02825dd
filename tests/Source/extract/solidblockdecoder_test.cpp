#include "solidblockdecoder.h"

#include "7zCrc.h"
#include "archiveallocator.h"
#include "blockbuffer.h"
#include "memoryseekinstream.h"
#include "testsupport.h"
#include "twstring.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// A fixture archive opened with the SDK, with the SDK's own whole-block decoding of its first
// block to compare with.
class OpenedArchive
{
public:
    explicit OpenedArchive (const std::wstring& name)
        : bytes_ (testsupport::readFile (testsupport::join (testsupport::join (testsupport::programFolder(), L"fixtures"), name))),
          stream_ (reinterpret_cast<const uint8_t*> (bytes_.data()), static_cast<uint32_t> (bytes_.size()))
    {
        CrcGenerateTable();
        SzArEx_Init (&db_);
        LookToRead2_CreateVTable (&reader_, False);
        reader_.buf = lookBuffer_;
        reader_.bufSize = sizeof (lookBuffer_);
        reader_.realStream = &stream_.vt;
        LookToRead2_INIT (&reader_);
        opened_ = SzArEx_Open (&db_, &reader_.vt, allocator_.get(), allocator_.get()) == SZ_OK && db_.db.NumFolders > 0;
    }
    ~OpenedArchive()
    {
        ISzAlloc_Free (allocator_.get(), whole_);
        SzArEx_Free (&db_, allocator_.get());
    }

    bool opened() const { return opened_; }
    const CSzArEx& db() const { return db_; }
    const uint8_t* bytes() const { return stream_.data; }
    size_t size() const { return stream_.size; }

    // The first block as the SDK decodes it whole; empty if it fails.
    std::string wholeFirstBlock()
    {
        UInt32 block = static_cast<UInt32> (-1);
        size_t size = 0, offset = 0, fileSize = 0;
        if (SzArEx_Extract (&db_, &reader_.vt, db_.FolderToFile[0], &block, &whole_, &size, &offset, &fileSize, allocator_.get(),
                            allocator_.get())
            != SZ_OK)
            return {};
        return std::string (reinterpret_cast<const char*> (whole_), size);
    }

private:
    std::string bytes_;
    MemorySeekInStream stream_;
    ArchiveAllocator allocator_;
    CSzArEx db_;
    Byte lookBuffer_[1 << 14];
    CLookToRead2 reader_ {};
    bool opened_ = false;
    Byte* whole_ = nullptr;
};
} // namespace

TEST (SolidBlockDecoder, PiecesDecodedOnAnyNumberOfThreadsGiveTheSdksBytes)
{
    const struct { const wchar_t* archive; size_t pieces; } cases[] = {
        { L"pieces.7z", 4 },      // no filter, 1 MiB pieces
        { L"code-pieces.7z", 10 }, // x86 filter over the pieces
        { L"code.7z", 1 },        // one stream: decoded on one thread whatever is asked
    };
    for (const auto& c : cases)
    {
        OpenedArchive archive (c.archive);
        ASSERT_TRUE (archive.opened()) << toUtf8 (c.archive);
        ASSERT_TRUE (SolidBlockDecoder::supports (archive.db(), 0, archive.size())) << toUtf8 (c.archive);
        const std::string expected = archive.wholeFirstBlock();
        ASSERT_FALSE (expected.empty()) << toUtf8 (c.archive);

        for (const unsigned threads : { 1u, 2u, 3u, 16u })
        {
            BlockBuffer buffer;
            ASSERT_TRUE (buffer.reserve (expected.size()));
            std::memset (buffer.data(), 0xEE, expected.size());
            SolidBlockDecoder decoder (archive.db(), 0, archive.bytes(), buffer.data(), threads);
            EXPECT_EQ (decoder.pieceCount(), c.pieces) << toUtf8 (c.archive);
            EXPECT_EQ (decoder.threadCount(), std::min<size_t> (threads, c.pieces)) << toUtf8 (c.archive);
            ASSERT_EQ (decoder.size(), expected.size());
            // Taken from the front in uneven steps, as the entries' writer does.
            for (size_t end = 0; end < expected.size(); end += 333333)
                ASSERT_TRUE (decoder.waitFor (end)) << toUtf8 (c.archive) << " " << threads << " " << end;
            ASSERT_TRUE (decoder.finish()) << toUtf8 (c.archive) << " " << threads;
            EXPECT_FALSE (decoder.waitFor (expected.size() + 1));
            EXPECT_TRUE (std::memcmp (buffer.data(), expected.data(), expected.size()) == 0) << toUtf8 (c.archive) << " " << threads;
        }

        // A block left unfinished stops its threads when the decoder goes.
        BlockBuffer buffer;
        ASSERT_TRUE (buffer.reserve (expected.size()));
        SolidBlockDecoder abandoned (archive.db(), 0, archive.bytes(), buffer.data(), 4);
    }
}

TEST (SolidBlockDecoder, DamageInALatePieceFailsOnlyTheBytesFromIt)
{
    // The last of pieces.7z's four pieces begins at 3 MiB; the bytes before it are sound.
    OpenedArchive archive (L"pieces-late-damage.7z");
    ASSERT_TRUE (archive.opened());
    for (const unsigned threads : { 1u, 2u, 4u })
    {
        BlockBuffer buffer;
        const size_t size = static_cast<size_t> (SzAr_GetFolderUnpackSize (&archive.db().db, 0));
        ASSERT_TRUE (buffer.reserve (size));
        SolidBlockDecoder decoder (archive.db(), 0, archive.bytes(), buffer.data(), threads);
        ASSERT_EQ (decoder.pieceCount(), 4u);
        EXPECT_TRUE (decoder.waitFor (3u << 20)) << threads;
        EXPECT_FALSE (decoder.finish()) << threads;
        EXPECT_FALSE (decoder.finish()) << threads; // asked again: the same answer
    }
}
