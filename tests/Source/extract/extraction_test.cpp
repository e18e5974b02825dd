#include "extraction.h"

#include "diskoutputer.h"
#include "entrynames.h"
#include "entrywriter.h"
#include "extractarchive.h"
#include "extractiondir.h"
#include "filesystem.h"
#include "folderhandle.h"
#include "foldersnapshot.h"
#include "mappedfile.h"
#include "recordingreporter.h"
#include "shellfolders.h"
#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <utility>
#include <vector>

using testsupport::join;
using testsupport::TempDir;

namespace
{
std::wstring fixture (const std::wstring& name)
{
    return join (join (testsupport::programFolder(), L"fixtures"), name);
}

// Records the progress reports instead of sending them to the controller; can claim that every
// entry goes outside its folder (so none may be written before its block has proved sound), and
// that it has no folder for a block's rest to be kept in while proved (so it is held in memory).
class RecordingOutputer : public CDiskOutputer
{
public:
    explicit RecordingOutputer (const std::wstring& directory) : CDiskOutputer (directory, nullptr) {}
    void onProgress (uint32_t index, uint32_t total) override { reports.emplace_back (index, total); }
    // Notes how many bytes of each streamed entry arrived before it was written.
    bool outputStreamedEntry (const std::wstring& path, size_t size, const NextStretch& next) override
    {
        return CDiskOutputer::outputStreamedEntry (path, size, [&] (const uint8_t*& data, size_t& count) {
            const bool there = next (data, count);
            if (there)
                arrived[path] += count;
            return there;
        });
    }
    bool writesOutside (const std::wstring& path) const override { return allOutside || CDiskOutputer::writesOutside (path); }
    std::wstring spillFolder() const override { return holdInMemory ? std::wstring() : CDiskOutputer::spillFolder(); }
    std::vector<std::pair<uint32_t, uint32_t>> reports;
    std::map<std::wstring, size_t> arrived;
    bool allOutside = false;
    bool holdInMemory = false;
};

// How a test's outputer takes the entries: written as decoded, or all bound outside, the block's
// rest then kept on the disk or in memory while it is proved.
enum class Held
{
    No,
    OnDisk,
    InMemory
};
constexpr Held kHeldWays[] = { Held::No, Held::OnDisk, Held::InMemory };

void holdAs (RecordingOutputer& outputer, Held held)
{
    outputer.allOutside = held != Held::No;
    outputer.holdInMemory = held == Held::InMemory;
}

bool extractFixture (const std::wstring& archive, RecordingOutputer& outputer)
{
    // A fixture that is not there must not pass for an archive the extraction refused.
    if (! pathExists (fixture (archive)))
    {
        ADD_FAILURE() << "no fixture " << toUtf8 (fixture (archive));
        return false;
    }
    const std::string bytes = testsupport::readFile (fixture (archive));
    MemorySeekInStream stream (reinterpret_cast<const uint8_t*> (bytes.data()), static_cast<uint32_t> (bytes.size()));
    return extractArchive (stream, outputer);
}

// Every file below folder, as relative path -> content.
std::vector<std::pair<std::wstring, std::string>> filesBelow (const std::wstring& folder)
{
    std::vector<std::pair<std::wstring, std::string>> result;
    std::vector<std::wstring> stack { L"" };
    while (! stack.empty())
    {
        const std::wstring relative = stack.back();
        stack.pop_back();
        const std::wstring here = relative.empty() ? folder : join (folder, relative);
        listDirectory (here, L"*", [&] (const std::wstring& name, bool isDirectory) {
            if (name == L"." || name == L"..")
                return;
            const std::wstring child = relative.empty() ? name : join (relative, name);
            if (isDirectory)
                stack.push_back (child);
            else
                result.emplace_back (child, testsupport::readFile (join (folder, child)));
        });
    }
    std::sort (result.begin(), result.end());
    return result;
}
} // namespace

TEST (Extraction, UnpacksNestedFoldersEmptyFilesChineseNamesAndBothSolidBlocks)
{
    TempDir target;
    RecordingOutputer outputer (target.path());
    ASSERT_TRUE (extractFixture (L"tree.7z", outputer));

    const auto extracted = filesBelow (target.path());
    const auto original = filesBelow (fixture (L"tree"));
    ASSERT_EQ (extracted.size(), 7u);
    EXPECT_TRUE (extracted == original);
    EXPECT_TRUE (pathExists (join (target.path(), L"\u7a7a\u76ee\u5f55"))); // an empty folder entry
    EXPECT_TRUE (pathExists (target / withNativeSeparators (L"1.7.4/empty.bin")));
    EXPECT_EQ (testsupport::readFile (target / withNativeSeparators (L"1.7.4/empty.bin")), "");
}

TEST (Extraction, ReportsTheIndexOfEachEntryHandled)
{
    TempDir target;
    RecordingOutputer outputer (target.path());
    ASSERT_TRUE (extractFixture (L"tree.7z", outputer));

    // 7 files and 5 folders; the last report is (n - 1, n).
    const uint32_t total = 12;
    ASSERT_EQ (outputer.reports.size(), total);
    for (uint32_t i = 0; i < total; ++i)
        EXPECT_EQ (outputer.reports[i], std::make_pair (i, total));
}

TEST (Extraction, CodeBlockDecodedWhileWrittenEqualsItsSource)
{
    // Written as it is decoded, or held back until the block is whole: the same bytes either way,
    // and the reports of every entry in order.
    for (const Held held : kHeldWays)
    {
        TempDir target;
        RecordingOutputer outputer (target.path());
        holdAs (outputer, held);
        const int outside = static_cast<int> (held);
        ASSERT_TRUE (extractFixture (L"code.7z", outputer)) << outside;
        // Nothing is left of the bytes kept aside.
        EXPECT_TRUE (filesBelow (target.path()) == filesBelow (fixture (L"code"))) << outside;
        ASSERT_EQ (outputer.reports.size(), 2u);
        EXPECT_EQ (outputer.reports[1], std::make_pair (1u, 2u));
    }
}

TEST (Extraction, BlocksInIndependentPiecesGiveTheBytesAndReportsOfOneStream)
{
    // pieces.7z has a piece boundary exactly at the end of a file and others inside the next;
    // code-pieces.7z runs the x86 filter over pieces decoded on several threads.
    const struct
    {
        const wchar_t* archive;
        const wchar_t* folder;
        uint32_t entries;
    } cases[] = {
        { L"pieces.7z", L"pieces", 3 },
        { L"code-pieces.7z", L"code", 2 },
    };
    for (const auto& c : cases)
        for (const Held held : kHeldWays)
        {
            TempDir target;
            RecordingOutputer outputer (target.path());
            holdAs (outputer, held);
            const int outside = static_cast<int> (held);
            ASSERT_TRUE (extractFixture (c.archive, outputer)) << toUtf8 (c.archive) << outside;
            EXPECT_TRUE (filesBelow (target.path()) == filesBelow (fixture (c.folder))) << toUtf8 (c.archive) << outside;
            ASSERT_EQ (outputer.reports.size(), c.entries) << toUtf8 (c.archive);
            for (uint32_t i = 0; i < c.entries; ++i)
                EXPECT_EQ (outputer.reports[i], std::make_pair (i, c.entries));
        }
}

// The payload is read where it lies in the program's image: each piece's packed pages go back to
// the system once decoded, and read again, they are the same bytes (a second extraction from the
// same mapping gives the same files).
TEST (Extraction, AFileBackedArchiveGivesBackItsPagesAndStaysReadable)
{
    for (const wchar_t* archive : { L"pieces.7z", L"code-pieces.7z" })
    {
        const std::unique_ptr<MappedFile> mapped = MappedFile::open (fixture (archive));
        ASSERT_NE (mapped, nullptr) << toUtf8 (archive);
        for (int run = 0; run < 2; ++run)
        {
            TempDir target;
            RecordingOutputer outputer (target.path());
            MemorySeekInStream stream (mapped->data(), static_cast<uint32_t> (mapped->size()));
            stream.fileBacked = true;
            ASSERT_TRUE (extractArchive (stream, outputer)) << toUtf8 (archive) << run;
            EXPECT_TRUE (filesBelow (target.path()) == filesBelow (fixture (archive == std::wstring (L"pieces.7z") ? L"pieces" : L"code")))
                << toUtf8 (archive) << run;
            // Of a megabyte and more of packed pieces, little more than the header and each
            // piece's shared end pages stay.
            if (const std::optional<size_t> resident = testsupport::residentBytesOfMapping (mapped->data()))
                EXPECT_LT (*resident, mapped->size() / 4) << toUtf8 (archive) << run;
        }
    }
}

TEST (Extraction, BlocksOfOtherMethodsAreDecodedWhole)
{
    TempDir target;
    RecordingOutputer outputer (target.path());
    ASSERT_TRUE (extractFixture (L"tree-lzma.7z", outputer));
    EXPECT_TRUE (filesBelow (target.path()) == filesBelow (fixture (L"tree")));
    EXPECT_EQ (outputer.reports.size(), 12u);
}

TEST (Extraction, DamageLateInABlockFailsWithoutReportingItsEntries)
{
    // The damage shows only once the block's first entry has been written (in one stream, where
    // the damage lies in that entry: a good part of it; in pieces: all of it, while the last piece
    // is still decoded): no entry of the block counts
    // as handled, and none bound outside the folder is written at all.
    const struct
    {
        const wchar_t* archive;
        const wchar_t* folder;
        const wchar_t* first;
        size_t share;
    } cases[] = {
        { L"code-late-damage.7z", L"code", L"libcode.dll", 4 },
        { L"pieces-late-damage.7z", L"pieces", L"a.bin", 1 },
    };
    for (const auto& c : cases)
        for (const Held held : kHeldWays)
        {
            TempDir target;
            RecordingOutputer outputer (target.path());
            holdAs (outputer, held);
            const int outside = static_cast<int> (held);
            EXPECT_FALSE (extractFixture (c.archive, outputer)) << toUtf8 (c.archive) << outside;
            EXPECT_TRUE (outputer.reports.empty()) << toUtf8 (c.archive) << outside;
            if (held != Held::No)
            {
                EXPECT_TRUE (filesBelow (target.path()).empty()) << toUtf8 (c.archive) << outside;
                continue;
            }
            const size_t size = testsupport::readFile (join (fixture (c.folder), c.first)).size();
            ASSERT_GT (size, 0u) << toUtf8 (c.first);
            EXPECT_GE (outputer.arrived[c.first], size / c.share) << toUtf8 (c.archive) << ": the damage was not late";
        }
}

TEST (Extraction, ADamagedLaterBlockFailsTheExtractionOnceReached)
{
    // tree.7z's second block (the program) damaged fails the extraction when the walk reaches it:
    // the first block's entries are written and reported, the program is never reported, and held
    // back it is never written.
    for (const bool outside : { false, true })
    {
        TempDir target;
        RecordingOutputer outputer (target.path());
        outputer.allOutside = outside;
        EXPECT_FALSE (extractFixture (L"tree-last-block-damage.7z", outputer)) << outside;
        ASSERT_EQ (outputer.reports.size(), 11u) << outside; // 5 folders, the empty file, 5 files
        EXPECT_EQ (outputer.reports.back(), std::make_pair (10u, 12u));
        EXPECT_EQ (testsupport::readFile (target / withNativeSeparators (L"1.7.4/random.bin")),
                   testsupport::readFile (join (fixture (L"tree"), withNativeSeparators (L"1.7.4/random.bin"))));
        if (outside)
            EXPECT_FALSE (pathExists (join (target.path(), L"tarnwick.exe")));
    }
}

TEST (Extraction, AnArchiveWithoutEntriesSucceedsWithoutReports)
{
    TempDir target;
    RecordingOutputer outputer (target.path());
    EXPECT_TRUE (extractFixture (L"empty.7z", outputer));
    EXPECT_TRUE (outputer.reports.empty());
}

TEST (Extraction, DamagedTruncatedAndForeignDataFail)
{
    for (const wchar_t* name : { L"damaged.7z", L"truncated.7z" })
    {
        TempDir target;
        RecordingOutputer outputer (target.path());
        EXPECT_FALSE (extractFixture (name, outputer)) << toUtf8 (name);
    }

    TempDir target;
    testsupport::RecordingReporter reporter;
    const std::string notAnArchive = "This is not a 7z archive at all.";
    EXPECT_FALSE (extractPayload (reinterpret_cast<const uint8_t*> (notAnArchive.data()), notAnArchive.size(), target.path(), reporter));
    EXPECT_FALSE (extractPayload (nullptr, 0, target.path(), reporter));
    EXPECT_TRUE (reporter.reports().empty());
}

TEST (Extraction, EntryNamesThatLeaveTheTargetFailTheExtraction)
{
    TempDir scratch;
    const std::wstring target = scratch / L"target";
    ASSERT_EQ (ensureDirectory (target), 0);
    RecordingOutputer outputer (target);
    EXPECT_FALSE (extractFixture (L"hostile.7z", outputer));
    EXPECT_FALSE (pathExists (scratch / L"evil.txt"));

    const struct
    {
        const wchar_t* name;
        bool safe;
    } cases[] = {
        { L"1.7.4/locales/en-US.pak", true },
        { L"a\\b.txt", true },
        { L"..name", true },
        { L"a..b/c", true },
        { L"../x", false },
        { L"a/../../x", false },
        { L"a\\..\\x", false },
        { L"..", false },
        { L"/etc/passwd", false },
        { L"\\Windows\\x", false },
        { L"C:\\x", false },
        { L"c:x", false },
        { L"", false },
        // Windows' device names, whatever the case, extension, trailing dots or spaces and folder.
        { L"NUL", false },
        { L"con", false },
        { L"a/Aux.txt", false },
        { L"COM1", false },
        { L"lpt9.log", false },
        { L"nul.", false },
        { L"NUL ", false },
        { L"aux .txt", false },
        { L"a\\PRN\\b", false },
        { L"com\u00B9", false },
        { L"nul:", false },
        { L"CONSOLE", true },
        { L"nul_", true },
        { L"COM10", true },
        { L"lpt", true },
        { L"xnul.txt", true },
        { L"auxiliary.txt", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isSafeEntryPath (c.name), c.safe) << toUtf8 (c.name);

    const std::string data = "x";
    const size_t size = data.size();
    EXPECT_FALSE (outputer.outputEntry (L"../escaped.txt", false, reinterpret_cast<const uint8_t*> (data.data()), &size));
    EXPECT_FALSE (pathExists (scratch / L"escaped.txt"));
}

TEST (Extraction, AppDataAndTempEntriesAreRoutedOutOfTheTarget)
{
    TempDir target;
    TempDir temp;
    testsupport::ScopedTemporaryFolder inTemp (temp.path());
    CDiskOutputer outputer (target.path(), nullptr);
    const std::string data = "routed";
    const size_t size = data.size();
    const auto* bytes = reinterpret_cast<const uint8_t*> (data.data());
    const std::wstring unique = L"TwTest" + toDecimalString (testsupport::processId());
    const std::wstring s (1, kTwPathSeparator);

    ASSERT_TRUE (outputer.outputEntry (L"AppData" + s + unique + s + L"x.dat", false, bytes, &size));
    ASSERT_TRUE (outputer.outputEntry (L"appdata" + s + unique + s + L"y.dat", false, bytes, &size));
    ASSERT_TRUE (outputer.outputEntry (L"TEMP" + s + L"t.txt", false, bytes, &size));
    ASSERT_TRUE (outputer.outputEntry (L"Other" + s + L"z.txt", false, bytes, &size));

    const std::wstring appData = join (localAppDataPath(), unique);
    EXPECT_EQ (testsupport::readFile (join (appData, L"x.dat")), "routed");
    EXPECT_EQ (testsupport::readFile (join (appData, L"y.dat")), "routed");
    EXPECT_EQ (testsupport::readFile (temp / L"t.txt"), "routed");
    EXPECT_EQ (testsupport::readFile (join (target / L"Other", L"z.txt")), "routed");
    shellDeletePath (appData);

    // Where no TEMP variable is set (Linux has no such convention), TEMP entries still go to the
    // temporary folder, never to the root of the file system.
    testsupport::ScopedEnvironment noTemp ("TEMP", L"");
    ASSERT_TRUE (outputer.outputEntry (L"TEMP" + s + unique + L".txt", false, bytes, &size));
    EXPECT_EQ (testsupport::readFile (temp / (unique + L".txt")), "routed");
    EXPECT_FALSE (pathExists (join (L"", unique + L".txt")));
}

// The user's temporary and data folders are the user's to change while the installer writes there
// with administrator rights: an entry never goes through a link planted on its way. A folder link
// skips the entry; a link or a second name at the file's own name is replaced, not written through.
TEST (Extraction, RoutedEntriesNeverGoThroughALinkOnTheirWay)
{
    enum class Planted
    {
        FolderLink,
        FileLink,
        HardLink
    };
    const struct
    {
        Planted planted;
        const char* what;
    } cases[] = {
        { Planted::FolderLink, "a folder on the way a link" },
        { Planted::FileLink, "the file's name a link" },
        { Planted::HardLink, "the file's name a second name of another file" },
    };
    const std::string data = "routed";
    const size_t size = data.size();
    const auto* bytes = reinterpret_cast<const uint8_t*> (data.data());
    const std::wstring s (1, kTwPathSeparator);
    std::vector<std::string> notMade;
    for (const auto& c : cases)
    {
        TempDir target;
        TempDir temp;
        TempDir outside;
        testsupport::ScopedTemporaryFolder inTemp (temp.path());
        const std::wstring victim = outside / L"entry.txt";
        ASSERT_TRUE (testsupport::writeFile (victim, "victim"));
        ASSERT_EQ (ensureDirectory (temp / L"sub"), 0);
        const bool made = c.planted == Planted::FolderLink ? testsupport::makeFolderLink (temp / L"linked", outside.path())
                          : c.planted == Planted::FileLink ? testsupport::makeFileLink (temp / (L"sub" + s + L"entry.txt"), victim)
                                                           : testsupport::makeHardLink (temp / (L"sub" + s + L"entry.txt"), victim);
        if (! made)
        {
            notMade.push_back (c.what);
            continue;
        }
        const std::wstring folder = c.planted == Planted::FolderLink ? L"linked" : L"sub";
        EXPECT_TRUE (CDiskOutputer (target.path(), nullptr).outputEntry (L"TEMP" + s + folder + s + L"entry.txt", false, bytes, &size)) << c.what;
        EXPECT_EQ (testsupport::readFile (victim), "victim") << c.what;
        if (c.planted != Planted::FolderLink)
        {
            EXPECT_EQ (testsupport::readFile (temp / (L"sub" + s + L"entry.txt")), "routed") << c.what;
            FolderHandle::Status status = FolderHandle::Status::Failed;
            const auto sub = FolderHandle::open (temp / L"sub", status);
            ASSERT_NE (sub, nullptr);
            EXPECT_EQ (sub->kindOf (L"entry.txt"), FolderHandle::Kind::File) << c.what;
        }
    }
    if (! notMade.empty())
        GTEST_SKIP() << "the system made no link for " << notMade.size() << " case(s), the first: " << notMade.front() << "; the other cases passed";
}

TEST (Extraction, AFileInUseIsMovedToOldAndReplaced)
{
    // In the extraction folder, and in the user's temporary folder (where the file is written by
    // the folder's handle).
    for (const bool routed : { false, true })
    {
        TempDir target;
        TempDir temp;
        testsupport::ScopedTemporaryFolder inTemp (temp.path());
        const std::wstring name = L"running" + testsupport::executableSuffix();
        const std::wstring running = routed ? temp / name : target / name;
        ASSERT_TRUE (testsupport::copyFile (testsupport::helperProgram (L"args_probe"), running));
        ASSERT_TRUE (testsupport::writeFile (running + L".old", "older"));

        // The program runs until its report file appears; it cannot be written over meanwhile.
        const std::wstring started = target / L"started.txt";
        testsupport::setEnvironment ("TW_PROBE_OUT", started);
        testsupport::setEnvironment ("TW_PROBE_SLEEP_MS", L"4000");
        auto runner = testsupport::startProcess (running);
        ASSERT_TRUE (testsupport::waitForFile (started, 20000));

        const std::string replacement = "new content";
        const size_t size = replacement.size();
        const auto* bytes = reinterpret_cast<const uint8_t*> (replacement.data());
        if (routed)
            EXPECT_TRUE (
                CDiskOutputer (target.path(), nullptr).outputEntry (L"TEMP" + std::wstring (1, kTwPathSeparator) + name, false, bytes, &size));
        else
            EXPECT_TRUE (writeEntryFile (false, bytes, &size, running));
        EXPECT_EQ (testsupport::readFile (running), replacement) << routed;
        // Linux replaces a running program's name without moving it aside.
        if (! routed || testsupport::windowsNameRules())
            EXPECT_EQ (testsupport::readFile (running + L".old"), testsupport::readFile (testsupport::helperProgram (L"args_probe"))) << routed;
        testsupport::waitForProcess (runner);
    }
}

TEST (Extraction, ExtractionDirectoryIsNamedAfterTimeAndARandomNumberAndMadeNewEachTime)
{
    testsupport::TempDir temporary;
    testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
    const std::wstring directory = createExtractDir (L"Tarnwick");
    const std::wstring second = createExtractDir (L"Tarnwick");
    EXPECT_TRUE (pathExists (directory));
    EXPECT_NE (directory, second);

    const std::wstring prefix = tempFolderPath() + L"Install-Tarnwick" + kTwPathSeparator + L"Install";
    ASSERT_EQ (directory.compare (0, prefix.size(), prefix), 0) << toUtf8 (directory);
    const std::string leaf = toUtf8 (directory.substr (prefix.size()));
    EXPECT_TRUE (std::regex_match (leaf, std::regex ("[0-9]+0x[0-9a-f]{16}"))) << leaf;
    EXPECT_TRUE (isExtractDirName (directory.substr (prefix.size() - 7)));

    removeExtractDir (directory);
    removeExtractDir (second);
    EXPECT_FALSE (pathExists (directory));
}

// Something else in the place of the folder on the way (a file, a link to a folder elsewhere,
// another account's folder) is left as it is, and the run unpacks in a folder of its own beside
// it, which goes with the extraction folder.
TEST (Extraction, APlantedNameOnTheWayIsLeftAndTheRunUnpacksBesideIt)
{
    const struct
    {
        const char* what;
        std::function<bool (const std::wstring& planted, const std::wstring& elsewhere)> plant;
    } cases[] = {
        { "a file", [] (const std::wstring& planted, const std::wstring&) { return testsupport::writeFile (planted, "planted"); } },
        { "a link", [] (const std::wstring& planted, const std::wstring& elsewhere) { return testsupport::makeFolderLink (planted, elsewhere); } },
        { "another account's folder",
          [] (const std::wstring& planted, const std::wstring&) {
              return ensureDirectory (planted) == 0 && testsupport::giveToAnotherAccount (planted);
          } },
    };
    std::string unplanted;
    for (const auto& c : cases)
    {
        testsupport::TempDir temporary;
        testsupport::TempDir elsewhere;
        testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
        const std::wstring planted = temporary / L"Install-Tarnwick";
        if (! c.plant (planted, elsewhere.path()))
        {
            unplanted += std::string (unplanted.empty() ? "" : ", ") + c.what;
            continue;
        }
        const std::wstring directory = createExtractDir (L"Tarnwick");
        ASSERT_NE (directory, L"") << c.what;
        const std::wstring own = removeFileSpec (directory);
        EXPECT_EQ (own.compare (0, planted.size() + 1, planted + L"-"), 0) << c.what << ": " << toUtf8 (directory);
        EXPECT_TRUE (testsupport::writeFile (joinPath (directory, L"entry.bin"), "unpacked")) << c.what;
        EXPECT_EQ (testsupport::snapshotFolder (elsewhere.path()), testsupport::FolderSnapshot {}) << c.what;

        removeExtractDir (directory);
        EXPECT_FALSE (pathExists (directory)) << c.what;
        EXPECT_FALSE (pathExists (removeFileSpec (directory))) << c.what << ": the run's own folder between stays";
        EXPECT_TRUE (pathExists (planted)) << c.what;
    }
    if (! unplanted.empty())
        GTEST_SKIP() << "this system cannot plant " << unplanted << " here; the other cases passed";
}

TEST (Extraction, ARunRemovesTheExtractionFoldersEarlierRunsLeftAndNothingElse)
{
    testsupport::TempDir temporary;
    testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
    const std::wstring parent = temporary / L"Install-Tarnwick";
    const std::wstring made = joinPath (parent, L"Install17659000010xfedcba9876543210");
    ASSERT_EQ (ensureDirectory (made), 0);
    ASSERT_TRUE (testsupport::writeFile (joinPath (made, L"left.bin"), "49 MB of an earlier run"));

    const struct
    {
        const wchar_t* name;
        bool folder;
        bool removed;
    } entries[] = {
        { L"Install17659000000x0a1f", true, true },
        { L"Install-120x00FF", true, true },
        { L"Install10x0000", true, true },
        { L"Install17659000000x0123456789abcdef", true, true },
        { L"Install10x0123456789abcdef0", true, false },
        { L"Install17659000000x0a1", true, false },
        { L"Install0x0a1f", true, false },
        { L"Install1x0a1f", true, false },
        { L"Install12a0x0a1f", true, false },
        { L"Install10x0a1g", true, false },
        { L"Install10x0a1f.bak", true, false },
        { L"Install20x0a1f", false, false },
        { L"Notes", true, false },
    };
    for (const auto& entry : entries)
        ASSERT_TRUE (entry.folder ? ensureDirectory (joinPath (parent, entry.name)) == 0
                                  : testsupport::writeFile (joinPath (parent, entry.name), "the user's"))
            << toUtf8 (entry.name);

    removeEarlierExtractDirs (L"Tarnwick");
    EXPECT_FALSE (pathExists (made));
    for (const auto& entry : entries)
        EXPECT_EQ (pathExists (joinPath (parent, entry.name)), ! entry.removed) << toUtf8 (entry.name);
}

// An earlier extraction folder goes with what it holds, a link inside it as a link: what the link
// leads to stays, as does a folder elsewhere that a link in an extraction folder's name leads to.
TEST (Extraction, EarlierExtractionFoldersAreRemovedWithoutFollowingALink)
{
    testsupport::TempDir temporary;
    testsupport::TempDir outside;
    testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
    const std::wstring parent = temporary / L"Install-Tarnwick";
    const std::wstring made = joinPath (parent, L"Install17659000010xfedcba9876543210");
    ASSERT_EQ (ensureDirectory (made), 0);
    ASSERT_TRUE (testsupport::writeFile (outside / L"victim.txt", "kept"));
    if (! testsupport::makeFolderLink (joinPath (made, L"link"), outside.path())
        || ! testsupport::makeFolderLink (joinPath (parent, L"Install17659000020x0123456789abcdef"), outside.path()))
        GTEST_SKIP() << "this system cannot make a link to a folder here";

    removeEarlierExtractDirs (L"Tarnwick");
    EXPECT_FALSE (pathExists (made));
    EXPECT_EQ (testsupport::readFile (outside / L"victim.txt"), "kept");
}

namespace
{
// The folder "sub" of an earlier extraction folder, swapped for a link to the victims' folder once
// its removal has begun (as another program of the user's could swap it).
std::wstring swapFolder;
std::wstring swapTarget;
std::wstring swapAside;

void swapSubForLink (const std::wstring& folder, const std::wstring&)
{
    if (swapFolder.empty() || folder != swapFolder)
        return;
    const std::wstring sub = swapFolder;
    swapFolder.clear();
    if (! movePlainFile (sub, swapAside) || ! testsupport::makeFolderLink (sub, swapTarget))
        ADD_FAILURE() << "the folder could not be swapped for a link";
}
} // namespace

TEST (Extraction, AFolderSwappedForALinkDuringTheRemovalLeadsNowhere)
{
    testsupport::TempDir temporary;
    testsupport::TempDir outside;
    testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
    const std::wstring made = joinPath (temporary / L"Install-Tarnwick", L"Install17659000010xfedcba9876543210");
    const std::wstring sub = joinPath (made, L"sub");
    ASSERT_EQ (ensureDirectory (sub), 0);
    const testsupport::FolderSnapshot victims { { "a.bin", "someone else's" }, { "b.bin", "someone else's too" } };
    testsupport::restoreFolder (outside.path(), victims);
    testsupport::restoreFolder (sub, { { "a.bin", "unpacked" }, { "b.bin", "unpacked too" } });
    if (! testsupport::makeFolderLink (temporary / L"probe", outside.path()))
        GTEST_SKIP() << "this system cannot make a link to a folder here";

    swapFolder = sub;
    swapTarget = outside.path();
    swapAside = temporary / L"moved";
    FolderHandle::setTreeStepHook (swapSubForLink);
    removeEarlierExtractDirs (L"Tarnwick");
    FolderHandle::setTreeStepHook (nullptr);
    EXPECT_TRUE (swapFolder.empty()) << "the removal never reached the folder";
    EXPECT_TRUE (testsupport::snapshotFolder (outside.path()) == victims)
        << testsupport::differences (victims, testsupport::snapshotFolder (outside.path()));
}

TEST (Extraction, MemoryStreamRefusesToReadPastItsEnd)
{
    const uint8_t bytes[4] = { 1, 2, 3, 4 };
    MemorySeekInStream stream (bytes, 4);
    uint8_t buffer[4] = {};
    size_t size = 3;
    EXPECT_EQ (stream.vt.Read (&stream.vt, buffer, &size), SZ_OK);
    EXPECT_EQ (buffer[2], 3);
    size = 2;
    EXPECT_EQ (stream.vt.Read (&stream.vt, buffer, &size), SZ_ERROR_ARCHIVE);
    EXPECT_EQ (size, 2u);
    EXPECT_EQ (stream.pos, 3u);

    Int64 offset = 0;
    EXPECT_EQ (stream.vt.Seek (&stream.vt, &offset, SZ_SEEK_END), SZ_OK);
    EXPECT_EQ (offset, 4);
    offset = -2;
    EXPECT_EQ (stream.vt.Seek (&stream.vt, &offset, SZ_SEEK_CUR), SZ_OK);
    EXPECT_EQ (offset, 2);
}

// The fuzz target's corpus (archives of every method the packer offers: LZMA2 with and without
// the x86 filters, in one stream and in independent pieces, BCJ2, Delta, LZMA, Copy, unsolid,
// empty) extracts in this build too; its
// kept findings fail or succeed without crashing and write nothing beside the target.
TEST (Extraction, FuzzCorpusExtractsAndFindingsStayInside)
{
    for (const wchar_t* kind : { L"corpus", L"regressions" })
    {
        const std::wstring folder = join (fixture (L"fuzz"), kind);
        std::vector<std::wstring> cases;
        listDirectory (folder, L"*", [&] (const std::wstring& name, bool isDirectory) {
            if (! isDirectory)
                cases.push_back (name);
        });
        if (std::wstring (kind) == L"corpus")
            ASSERT_GE (cases.size(), 8u);

        for (const auto& name : cases)
        {
            TempDir scratch;
            const std::wstring target = scratch / L"target";
            ASSERT_EQ (ensureDirectory (target), 0);
            ASSERT_EQ (ensureDirectory (scratch / L"temp"), 0);
            testsupport::ScopedTemporaryFolder inTemp (scratch / L"temp");
            RecordingOutputer outputer (target);
            const std::string bytes = testsupport::readFile (join (folder, name));
            MemorySeekInStream stream (reinterpret_cast<const uint8_t*> (bytes.data()), static_cast<uint32_t> (bytes.size()));
            const bool extracted = extractArchive (stream, outputer);

            if (std::wstring (kind) == L"corpus")
            {
                EXPECT_TRUE (extracted) << toUtf8 (name);
                EXPECT_EQ (outputer.reports.empty(), name == L"empty.7z") << toUtf8 (name);
            }
            std::vector<std::wstring> beside;
            listDirectory (scratch.path(), L"*", [&] (const std::wstring& entry, bool) {
                if (entry != L"." && entry != L".." && entry != L"target" && entry != L"temp")
                    beside.push_back (entry);
            });
            EXPECT_TRUE (beside.empty()) << toUtf8 (name) << " wrote " << toUtf8 (beside.front());
        }
    }
    shellDeletePath (join (localAppDataPath(), L"TwFuzzSeed"));
}
