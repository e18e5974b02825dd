#include "solidblockdecoder.h"

#include "7zCrc.h"
#include "archiveallocator.h"
#include "filesystem.h"
#include "memoryseekinstream.h"
#include "testsupport.h"
#include "twstring.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>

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
        if (SzArEx_Extract (&db_, &reader_.vt, db_.FolderToFile[0], &block, &whole_, &size, &offset, &fileSize, allocator_.get(), allocator_.get())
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

namespace
{
// The block taken whole in stretches of uneven sizes (a few bytes among them, as at an entry's
// edges); empty if it fails on the way.
std::string takeWhole (SolidBlockDecoder& decoder)
{
    static const size_t most[] = { 333333, 1, 3, 1 << 20, 5, 70000 };
    std::string taken;
    for (size_t i = 0; decoder.position() < decoder.size(); ++i)
    {
        const uint8_t* data = nullptr;
        size_t count = 0;
        if (! decoder.next (most[i % 6], data, count) || count == 0 || count > most[i % 6])
            return {};
        taken.append (reinterpret_cast<const char*> (data), count);
    }
    return taken;
}
} // namespace

TEST (SolidBlockDecoder, PiecesDecodedOnAnyNumberOfThreadsAndWindowsGiveTheSdksBytes)
{
    constexpr size_t kMiB = 1 << 20;
    const struct
    {
        const wchar_t* archive;
        size_t pieces;
    } cases[] = {
        { L"pieces.7z", 4 },       // no filter, 1 MiB pieces
        { L"code-pieces.7z", 10 }, // x86 filter over the pieces
        { L"code.7z", 1 },         // one stream of 9 MiB with a 64 KiB dictionary: through a ring
    };
    for (const auto& c : cases)
    {
        OpenedArchive archive (c.archive);
        ASSERT_TRUE (archive.opened()) << toUtf8 (c.archive);
        ASSERT_TRUE (SolidBlockDecoder::supports (archive.db(), 0, archive.size())) << toUtf8 (c.archive);
        const std::string expected = archive.wholeFirstBlock();
        ASSERT_FALSE (expected.empty()) << toUtf8 (c.archive);

        for (const size_t budget : { SolidBlockDecoder::kWindowBudget, 2 * kMiB })
            for (const unsigned threads : { 1u, 2u, 3u, 16u })
            {
                SolidBlockDecoder decoder (archive.db(), 0, archive.bytes(), threads, false, budget);
                const std::string at = toUtf8 (c.archive) + " " + std::to_string (threads) + " " + std::to_string (budget);
                EXPECT_EQ (decoder.pieceCount(), c.pieces) << at;
                // A 1 MiB piece per window; the one stream's window a dictionary and some more.
                const size_t windows = c.pieces == 1 ? 1 : std::min (c.pieces, budget / kMiB);
                EXPECT_EQ (decoder.windowCount(), windows) << at;
                EXPECT_EQ (decoder.threadCount(), std::min<size_t> (threads, windows)) << at;
                ASSERT_EQ (decoder.size(), expected.size());
                EXPECT_TRUE (takeWhole (decoder) == expected) << at;
                const uint8_t* data = nullptr;
                size_t count = 0;
                EXPECT_FALSE (decoder.next (1, data, count)) << at;
                EXPECT_TRUE (decoder.finish()) << at;
            }

        // Decoded ahead of a block that leaves no room, it waits with no window and no thread,
        // and takes the whole budget once its bytes are taken; with room for one, it starts there.
        for (const size_t left : { size_t (0), kMiB })
        {
            const size_t budget = 4 * kMiB;
            SolidBlockDecoder ahead (archive.db(), 0, archive.bytes(), 16, false, budget, budget - left);
            const size_t full = c.pieces == 1 ? 1 : std::min (c.pieces, budget / kMiB);
            const size_t first = c.pieces == 1 ? 0 : left / kMiB;
            EXPECT_EQ (ahead.windowCount(), first) << toUtf8 (c.archive);
            EXPECT_EQ (ahead.threadCount(), first) << toUtf8 (c.archive);
            EXPECT_TRUE (takeWhole (ahead) == expected) << toUtf8 (c.archive);
            EXPECT_EQ (ahead.windowCount(), full) << toUtf8 (c.archive);
            EXPECT_TRUE (ahead.finish()) << toUtf8 (c.archive);
        }

        // A block left unfinished stops its threads when the decoder goes, also with a window full.
        SolidBlockDecoder abandoned (archive.db(), 0, archive.bytes(), 4, false, 2 * kMiB);
        const uint8_t* data = nullptr;
        size_t count = 0;
        EXPECT_TRUE (abandoned.next (10, data, count));
    }
}

TEST (SolidBlockDecoder, PiecesDecodedBeforeTheirTurnGoToSpillFilesSoThatNoDecoderWaits)
{
    // Four pieces of 1 MiB in two windows, none taken yet: the first keeps its window for the
    // caller, the second and third go to spill files (a piece waits each time), the last keeps its
    // own (nothing waits for it). Then every byte is the SDK's, and nothing is left of the files.
    constexpr size_t kMiB = 1 << 20;
    OpenedArchive archive (L"pieces.7z");
    ASSERT_TRUE (archive.opened());
    const std::string expected = archive.wholeFirstBlock();
    testsupport::TempDir folder;
    {
        SolidBlockDecoder decoder (archive.db(), 0, archive.bytes(), 4, false, 2 * kMiB, 0, folder.path());
        ASSERT_EQ (decoder.pieceCount(), 4u);
        for (int i = 0; i < 1000 && decoder.spilledCount() < 2; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        EXPECT_EQ (decoder.spilledCount(), 2u);
        EXPECT_TRUE (takeWhole (decoder) == expected);
        EXPECT_TRUE (decoder.finish());
        EXPECT_EQ (decoder.spilledCount(), 2u);
    }
    bool left = false;
    listDirectory (folder.path(), L"*", [&] (const std::wstring& name, bool) { left = left || (name != L"." && name != L".."); });
    EXPECT_FALSE (left);
}

TEST (SolidBlockDecoder, DamageInALatePieceFailsOnlyTheBytesFromIt)
{
    // The last of pieces.7z's four pieces begins at 3 MiB; the bytes before it are sound.
    OpenedArchive archive (L"pieces-late-damage.7z");
    ASSERT_TRUE (archive.opened());
    OpenedArchive sound (L"pieces.7z");
    ASSERT_TRUE (sound.opened());
    const std::string expected = sound.wholeFirstBlock();
    for (const unsigned threads : { 1u, 2u, 4u })
    {
        SolidBlockDecoder decoder (archive.db(), 0, archive.bytes(), threads);
        ASSERT_EQ (decoder.pieceCount(), 4u);
        std::string taken;
        const uint8_t* data = nullptr;
        size_t count = 0;
        while (taken.size() < (3u << 20) && decoder.next ((3u << 20) - taken.size(), data, count))
            taken.append (reinterpret_cast<const char*> (data), count);
        EXPECT_TRUE (taken == expected.substr (0, 3u << 20)) << threads;
        EXPECT_FALSE (decoder.finish()) << threads;
        EXPECT_FALSE (decoder.finish()) << threads; // asked again: the same answer
    }
}
