// Faults injected into real install runs: a volume that fills up, an install folder that cannot be
// written, the extraction folder removed at each stage, a file that cannot be moved while the
// product still runs. Whatever happens, a run must end with a failure report, never report success
// with files missing, and leave the install folder byte for byte as it was before the run.

#include "deployment.h"
#include "diskoutputer.h"
#include "extractiondir.h"
#include "filesystem.h"
#include "foldersnapshot.h"
#include "installsettings.h"
#include "recordingreporter.h"
#include "testsupport.h"
#include "testvolume.h"
#include "twpath.h"
#include "twstring.h"
#include "twthread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using testsupport::join;
using testsupport::TempDir;
using testsupport::TestVolume;

namespace
{
using testsupport::Recorded;
using testsupport::RecordingReporter;
using testsupport::Report;

// The payload of this program's resource table: tree.7z, made from fixtures/tree.
const wchar_t* const kPayloadFiles[] = {
    L"tarnwick.exe",
    L"1.7.4/icudtl.dat",
    L"1.7.4/empty.bin",
    L"1.7.4/random.bin",
    L"1.7.4/locales/zh-CN.pak",
    L"1.7.4/locales/en-US.pak",
    L"1.7.4/swiftshader/deeper/\u8bf4\u660e.txt",
};

std::wstring below (const std::wstring& folder, const std::wstring& relative)
{
    return join (folder, withNativeSeparators (relative));
}

std::wstring fixtureTree()
{
    return join (join (testsupport::programFolder(), L"fixtures"), L"tree");
}

// Every file below a folder, with its full path.
std::vector<std::wstring> filesBelow (const std::wstring& folder)
{
    std::vector<std::wstring> files;
    listFiles (folder, L"*", files);
    return files;
}

} // namespace

TEST (Faults, AVolumeFillingUpDuringExtractionFailsTheRun)
{
    TestVolume volume (TestVolume::Kind::Small);
    if (! volume.available())
        GTEST_SKIP() << volume.whyMissing();

    TempDir installDir;
    RecordingReporter recording;
    // The extraction folder goes to the temporary folder, here the small volume. The payload
    // unpacks to more than the volume holds.
    testsupport::ScopedTemporaryFolder temporary (volume.path());
    const auto reports = testsupport::runInstallJobs (installDir.path(), recording);

    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.back().report, Report::ExtractionFailed);
    EXPECT_FALSE (recording.contains (Report::DeploymentStarted));
    EXPECT_TRUE (filesBelow (installDir.path()).empty()) << "nothing is placed after a failed extraction";

    // The payload declares more bytes than the volume has free: refused before the first write,
    // leaving only the empty extraction folder (which the installer's shutdown removes).
    const std::wstring extractDir = InstallSettings::getExtractDir();
    ASSERT_EQ (extractDir.rfind (volume.path(), 0), 0u) << toUtf8 (extractDir);
    EXPECT_TRUE (filesBelow (volume.path()).empty());
    removeExtractDir (extractDir);
    EXPECT_FALSE (pathExists (extractDir));

    // A volume filling up under a write that seemed to fit fails the entry all the same.
    CDiskOutputer outputer (volume.path(), nullptr);
    const std::string bytes (256 * 1024, 'x');
    const size_t size = bytes.size();
    EXPECT_FALSE (outputer.outputEntry (L"big.bin", false, reinterpret_cast<const uint8_t*> (bytes.data()), &size));
}

TEST (Faults, AVolumeFillingUpDuringDeploymentFailsAndLeavesTheInstallationAsItWas)
{
    // The volume (128 KiB, in pages of 4 KiB) holds an earlier installation of two files of 16 KiB
    // and a file of the user's; the new release has four files of 16 KiB, two of them new (one in a
    // new folder). A filler leaves room for the journal and 0 to 3 of the new copies, so the space
    // runs out at the first, second, third and fourth copy; with no room at all the journal itself
    // cannot be written. A last row installs afresh into a folder the run makes.
    TempDir source;
    const auto bytes = [] (int seed) {
        std::string data (16 * 1024, '\0');
        for (size_t k = 0; k < data.size(); ++k)
            data[k] = static_cast<char> ((k * 131 + static_cast<size_t> (seed) * 7 + k / 251) & 0xFF);
        return data;
    };
    for (const auto& [name, seed] : std::vector<std::pair<const wchar_t*, int>> {
             { L"tarnwick.exe", 1 }, { L"uninstall.exe", 2 }, { L"1.7.4/libcef.dll", 3 }, { L"1.7.4/locales/zh-CN.pak", 4 } })
    {
        ASSERT_LE (ensureDirectory (removeFileSpec (below (source.path(), name))), 1);
        ASSERT_TRUE (testsupport::writeFile (below (source.path(), name), bytes (seed)));
    }
    const testsupport::FolderSnapshot earlier = { { "Tarnwick", "<folder>" },
                                                  { "Tarnwick/tarnwick.exe", bytes (11) },
                                                  { "Tarnwick/1.7.4", "<folder>" },
                                                  { "Tarnwick/1.7.4/libcef.dll", bytes (13) },
                                                  { "Tarnwick/user-notes.txt", "the user's own" } };

    const struct
    {
        int roomInPages; // after the earlier installation and the journal
        bool earlierInstallation;
    } rows[] = { { -1, true }, { 2, true }, { 6, true }, { 10, true }, { 14, true }, { 6, false } };
    std::vector<long> copiedBeforeFailure;
    for (const auto& row : rows)
    {
        TestVolume volume (TestVolume::Kind::Small);
        if (! volume.available())
            GTEST_SKIP() << volume.whyMissing();
        testsupport::FolderSnapshot before = row.earlierInstallation ? earlier : testsupport::FolderSnapshot {};
        const int pages = 32 - (row.earlierInstallation ? 9 : 0) - 1 - row.roomInPages;
        before["filler.bin"] = std::string (static_cast<size_t> (pages) * 4096, 'f');
        testsupport::restoreFolder (volume.path(), before);
        ASSERT_TRUE (testsupport::snapshotFolder (volume.path()) == before) << "the volume holds the row's start";

        RecordingReporter recording;
        deployFiles (source.path(), join (volume.path(), L"Tarnwick"), recording);

        const auto reports = recording.reports();
        EXPECT_EQ (reports.back().report, Report::DeploymentFailed) << row.roomInPages;
        EXPECT_FALSE (recording.contains (Report::DeploymentFinished));
        copiedBeforeFailure.push_back (
            std::count_if (reports.begin(), reports.end(), [] (const Recorded& r) { return r.report == Report::DeploymentProgress; }));
        const auto after = testsupport::snapshotFolder (volume.path());
        EXPECT_TRUE (after == before) << "room for " << row.roomInPages << " pages: " << testsupport::differences (before, after);
    }
    // The rows ran out of space at different points of the deployment.
    EXPECT_TRUE (std::is_sorted (copiedBeforeFailure.begin(), copiedBeforeFailure.end() - 1)) << ::testing::PrintToString (copiedBeforeFailure);
    EXPECT_EQ (copiedBeforeFailure.front(), 0);
    EXPECT_EQ (copiedBeforeFailure[4], 3);
}

TEST (Faults, AReadOnlyInstallFolderFailsTheDeploymentAndLeavesItAsItWas)
{
    TestVolume volume (TestVolume::Kind::ReadOnly);
    if (! volume.available())
        GTEST_SKIP() << volume.whyMissing();

    const std::wstring target = join (volume.path(), L"Tarnwick");
    const auto before = testsupport::snapshotFolder (volume.path());
    ASSERT_EQ (before.count ("Tarnwick/old.txt"), 1u);

    TempDir source;
    ASSERT_EQ (ensureDirectory (source / L"1.7.4"), 0);
    ASSERT_TRUE (testsupport::writeFile (source / L"tarnwick.exe", "new product"));
    ASSERT_TRUE (testsupport::writeFile (join (source / L"1.7.4", L"libcef.dll"), "new runtime"));
    ASSERT_TRUE (testsupport::writeFile (source / L"old.txt", "replacement"));

    RecordingReporter recording;
    deployFiles (source.path(), target, recording);

    EXPECT_EQ (recording.kinds(), (std::vector<Report> { Report::DeploymentStarted, Report::DeploymentFailed }));
    EXPECT_TRUE (testsupport::snapshotFolder (volume.path()) == before);
}

TEST (Faults, AnOutputerWhoseFolderIsGoneFailsItsEntriesInsteadOfMakingItAgain)
{
    TempDir scratch;
    TempDir temp;
    testsupport::ScopedTemporaryFolder inTemp (temp.path());
    const std::wstring base = scratch / L"extract";
    ASSERT_EQ (ensureDirectory (base), 0);
    CDiskOutputer outputer (base, nullptr);
    const std::string data = "entry";
    const size_t size = data.size();
    const auto* bytes = reinterpret_cast<const uint8_t*> (data.data());
    const std::wstring s (1, kTwPathSeparator);

    ASSERT_TRUE (outputer.outputEntry (L"first.txt", false, bytes, &size));
    shellDeletePath (base);
    ASSERT_FALSE (pathExists (base));

    // Entries of the folder, in both separators, files and folders: refused, and the folder stays gone.
    for (const std::wstring& name : std::vector<std::wstring> { L"later.txt", L"1.7.4/x.pak", L"1.7.4\\x.pak", L"Other" + s + L"z.txt" })
    {
        EXPECT_FALSE (outputer.outputEntry (name, false, bytes, &size)) << toUtf8 (name);
        EXPECT_FALSE (outputer.outputEntry (name, true, nullptr, &size)) << toUtf8 (name);
    }
    EXPECT_FALSE (pathExists (base));

    // Entries bound for the TEMP folder do not depend on it.
    EXPECT_TRUE (outputer.outputEntry (L"TEMP" + s + L"sub" + s + L"t.txt", false, bytes, &size));
    EXPECT_EQ (testsupport::readFile (join (temp / L"sub", L"t.txt")), data);
}

TEST (Faults, AnExtractionFolderRemovedMidRunFailsTheRunAndLeavesTheInstallationAsItWas)
{
    // The extraction folder is deleted when a report is made: at the eighth entry of the
    // extraction (more follow), after the last entry (before the files are listed), and after
    // the second file copied into the install folder. After the last copy the folder is no longer
    // needed: that run completes.
    const struct
    {
        const char* when;
        Report report;
        uint32_t done;
        Report outcome;
    } cases[] = {
        { "during extraction", Report::ExtractionProgress, 7, Report::ExtractionFailed },
        { "between extraction and deployment", Report::ExtractionProgress, 11, Report::DeploymentFailed },
        { "during deployment", Report::DeploymentProgress, 2, Report::DeploymentFailed },
        { "after the last copy", Report::DeploymentProgress, 7, Report::DeploymentFinished },
    };
    for (const auto& c : cases)
    {
        TempDir temporary;
        testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
        TempDir installDir;
        // An earlier installation of every file but one, and a file of the user's.
        for (const wchar_t* name : kPayloadFiles)
        {
            if (std::wstring (name) == L"1.7.4/locales/en-US.pak")
                continue;
            ASSERT_LE (ensureDirectory (removeFileSpec (below (installDir.path(), name))), 1);
            ASSERT_TRUE (testsupport::writeFile (below (installDir.path(), name), "earlier " + toUtf8 (name)));
        }
        ASSERT_TRUE (testsupport::writeFile (installDir / L"user-notes.txt", "the user's own"));
        auto expected = testsupport::snapshotFolder (installDir.path());
        if (c.outcome == Report::DeploymentFinished)
            for (const wchar_t* name : kPayloadFiles)
                expected[toUtf8 (name)] = testsupport::readFile (below (fixtureTree(), name));

        bool removed = false;
        RecordingReporter recording ([&] (Report report, uint32_t done, uint32_t) {
            if (report == c.report && done == c.done && ! removed)
            {
                // Let go of first: held, the folder cannot be removed on Windows.
                removeExtractDir (InstallSettings::getExtractDir());
                removed = true;
            }
        });
        const auto reports = testsupport::runInstallJobs (installDir.path(), recording);

        ASSERT_TRUE (removed) << c.when;
        ASSERT_FALSE (reports.empty()) << c.when;
        EXPECT_EQ (reports.back().report, c.outcome) << c.when;
        const auto after = testsupport::snapshotFolder (installDir.path());
        EXPECT_TRUE (after == expected) << c.when << ": " << testsupport::differences (expected, after);
        removeExtractDir (InstallSettings::getExtractDir());
    }
}

TEST (Faults, AFileAnotherProgramHoldsForAMomentIsWaitedFor)
{
    // Held while the deployment begins and for a second and a half after: a virus scanner or an
    // indexer reading the earlier file. The run waits for it and succeeds.
    TempDir source;
    TempDir target;
    ASSERT_EQ (ensureDirectory (source / L"1.7.4"), 0);
    ASSERT_TRUE (testsupport::writeFile (join (source / L"1.7.4", L"libcef.dll"), "new runtime"));
    ASSERT_EQ (ensureDirectory (target / L"1.7.4"), 0);
    const std::wstring runtime = join (target / L"1.7.4", L"libcef.dll");
    ASSERT_TRUE (testsupport::writeFile (runtime, "earlier runtime"));

    std::thread releaser;
    {
        auto held = std::make_unique<testsupport::PinnedFile> (runtime);
        if (! held->pinned())
            GTEST_SKIP() << "a file cannot be held against moving here (Linux: needs root)";
        releaser = std::thread ([held = std::move (held)]() mutable {
            std::this_thread::sleep_for (std::chrono::milliseconds (1500));
            held.reset();
        });
    }
    RecordingReporter recording;
    deployFiles (source.path(), target.path(), recording);
    releaser.join();
    EXPECT_EQ (recording.kinds().back(), Report::DeploymentFinished);
    EXPECT_EQ (testsupport::readFile (runtime), "new runtime");
}

TEST (Faults, AFileThatCannotBeMovedWhileTheProductRunsUndoesTheRunAndTheProductStartsAgain)
{
    // The earlier product runs from the install folder (a program that writes how it was started,
    // then stays a while); its runtime file is held so that it cannot be moved. The new product
    // takes the running program's name (it moves aside), then the runtime cannot: the run fails and
    // must put the running program back under its name.
    TempDir source;
    TempDir target;
    ASSERT_EQ (ensureDirectory (source / L"1.7.4"), 0);
    ASSERT_TRUE (testsupport::writeFile (source / L"tarnwick" + testsupport::executableSuffix(), "new product"));
    ASSERT_TRUE (testsupport::writeFile (join (source / L"1.7.4", L"libcef.dll"), "new runtime"));
    ASSERT_TRUE (testsupport::writeFile (join (source / L"1.7.4", L"new.pak"), "new file"));

    const std::wstring program = target / (L"tarnwick" + testsupport::executableSuffix());
    ASSERT_TRUE (testsupport::copyFile (testsupport::helperProgram (L"args_probe"), program));
    ASSERT_EQ (ensureDirectory (target / L"1.7.4"), 0);
    const std::wstring runtime = join (target / L"1.7.4", L"libcef.dll");
    ASSERT_TRUE (testsupport::writeFile (runtime, "earlier runtime"));

    TempDir outputs;
    testsupport::ScopedEnvironment out ("TW_PROBE_OUT", outputs / L"first.txt");
    testsupport::ScopedEnvironment sleep ("TW_PROBE_SLEEP_MS", L"3000");
    auto running = testsupport::startProcess (program);
    ASSERT_TRUE (testsupport::waitForFile (outputs / L"first.txt", 20000));

    const auto before = testsupport::snapshotFolder (target.path());
    {
        testsupport::PinnedFile held (runtime);
        if (! held.pinned())
        {
            testsupport::waitForProcess (running);
            GTEST_SKIP() << "a file cannot be held against moving here (Linux: needs root)";
        }
        RecordingReporter recording;
        deployFiles (source.path(), target.path(), recording);
        EXPECT_EQ (recording.kinds().back(), Report::DeploymentFailed);
        EXPECT_EQ (recording.kinds().size(), 5u) << "started, three copies, failed";
    }
    // Held longer than the install waits: the file and the system's code are in the log.
    EXPECT_TRUE (testsupport::logMentions (
        { "move failed: " + toUtf8 (runtime), ", last error is " + std::to_string (testsupport::PinnedFile::moveError()) }, 10000));
    const auto after = testsupport::snapshotFolder (target.path());
    EXPECT_TRUE (after == before) << testsupport::differences (before, after);
    EXPECT_EQ (testsupport::waitForProcess (running), 0);

    // The earlier product starts from its folder again.
    testsupport::ScopedEnvironment again ("TW_PROBE_OUT", outputs / L"again.txt");
    testsupport::ScopedEnvironment noSleep ("TW_PROBE_SLEEP_MS", L"");
    EXPECT_EQ (testsupport::runAndWait (program, L""), 0);
    EXPECT_FALSE (testsupport::readFile (outputs / L"again.txt").empty());
}
