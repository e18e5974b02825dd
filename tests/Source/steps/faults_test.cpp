// Faults injected into real install runs: a volume that fills up, an install folder that cannot be
// written, and the extraction folder removed at each stage. Whatever happens, a run must end with
// a failure report and never report success with files missing; files placed before a failure stay.

#include "deployment.h"
#include "diskoutputer.h"
#include "filesystem.h"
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
#include <mutex>
#include <thread>
#include <vector>


using testsupport::join;
using testsupport::TempDir;
using testsupport::TestVolume;

namespace
{
using testsupport::RecordingReporter;
using testsupport::Report;
using testsupport::Recorded;

// The payload of this program's resource table: tree.7z, made from fixtures/tree.
const wchar_t* const kPayloadFiles[] = {
    L"tarnwick.exe",           L"1.7.4/icudtl.dat", L"1.7.4/empty.bin", L"1.7.4/random.bin", L"1.7.4/locales/zh-CN.pak",
    L"1.7.4/locales/en-US.pak", L"1.7.4/swiftshader/deeper/\u8bf4\u660e.txt",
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
    RecordingReporter recording (installDir.path());
    // The extraction folder goes to the temporary folder, here the small volume. The payload
    // unpacks to more than the volume holds.
    testsupport::ScopedTemporaryFolder temporary (volume.path());
    const auto reports = testsupport::runInstallJobs (recording);

    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.back().report, Report::ExtractionFailed);
    EXPECT_FALSE (recording.contains (Report::DeploymentStarted));
    EXPECT_TRUE (filesBelow (installDir.path()).empty()) << "nothing is placed after a failed extraction";

    // The payload declares more bytes than the volume has free: refused before the first write,
    // leaving only the empty extraction folder (which the installer's shutdown removes).
    const std::wstring extractDir = InstallSettings::getExtractDir();
    ASSERT_EQ (extractDir.rfind (volume.path(), 0), 0u) << toUtf8 (extractDir);
    EXPECT_TRUE (filesBelow (volume.path()).empty());
    shellDeletePath (extractDir);
    EXPECT_FALSE (pathExists (extractDir));

    // A volume filling up under a write that seemed to fit fails the entry all the same.
    CDiskOutputer outputer (volume.path(), nullptr);
    const std::string bytes (256 * 1024, 'x');
    const size_t size = bytes.size();
    EXPECT_FALSE (outputer.outputEntry (L"big.bin", false, reinterpret_cast<const uint8_t*> (bytes.data()), &size));
}

TEST (Faults, AVolumeFillingUpDuringDeploymentFailsAndKeepsTheFilesCopiedSoFar)
{
    TestVolume volume (TestVolume::Kind::Small);
    if (! volume.available())
        GTEST_SKIP() << volume.whyMissing();

    // Three files of 48 KiB into a volume of 128 KiB: two fit, the third does not.
    TempDir source;
    std::vector<std::string> contents;
    for (int i = 0; i < 3; ++i)
    {
        std::string bytes (48 * 1024, '\0');
        for (size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<char> ((k * 131 + static_cast<size_t> (i) * 7 + k / 251) & 0xFF);
        contents.push_back (bytes);
        ASSERT_TRUE (testsupport::writeFile (source / (L"part" + toDecimalString (i) + L".bin"), bytes));
    }

    RecordingReporter recording;
    const std::wstring target = join (volume.path(), L"Tarnwick");
    deployFiles (source.path(), target, recording);

    const auto reports = recording.reports();
    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.back().report, Report::DeploymentFailed);
    EXPECT_FALSE (recording.contains (Report::DeploymentFinished));
    const auto progress = std::count_if (reports.begin(), reports.end(),
                                         [] (const Recorded& r) { return r.report == Report::DeploymentProgress; });
    EXPECT_GE (progress, 1);
    EXPECT_LT (progress, 3);

    // Each file reported as copied is there, whole.
    int whole = 0;
    for (int i = 0; i < 3; ++i)
        if (testsupport::readFile (join (target, L"part" + toDecimalString (i) + L".bin")) == contents[static_cast<size_t> (i)])
            ++whole;
    EXPECT_EQ (whole, progress);
}

TEST (Faults, AReadOnlyInstallFolderFailsTheDeploymentAndLeavesItAsItWas)
{
    TestVolume volume (TestVolume::Kind::ReadOnly);
    if (! volume.available())
        GTEST_SKIP() << volume.whyMissing();

    const std::wstring target = join (volume.path(), L"Tarnwick");
    const std::wstring old = join (target, L"old.txt");
    const std::string oldContent = testsupport::readFile (old);
    ASSERT_FALSE (oldContent.empty());

    TempDir source;
    ASSERT_EQ (ensureDirectory (source / L"1.7.4"), 0);
    ASSERT_TRUE (testsupport::writeFile (source / L"tarnwick.exe", "new product"));
    ASSERT_TRUE (testsupport::writeFile (join (source / L"1.7.4", L"libcef.dll"), "new runtime"));
    ASSERT_TRUE (testsupport::writeFile (source / L"old.txt", "replacement"));

    RecordingReporter recording;
    deployFiles (source.path(), target, recording);

    EXPECT_EQ (recording.kinds(), (std::vector<Report> { Report::DeploymentStarted, Report::DeploymentFailed }));
    EXPECT_EQ (testsupport::readFile (old), oldContent);
    EXPECT_EQ (filesBelow (target), std::vector<std::wstring> { old });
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

TEST (Faults, AnExtractionFolderRemovedMidRunFailsTheRun)
{
    // The extraction folder is deleted when a report is made: at the eighth entry of the
    // extraction (more follow), after the last entry (before the files are listed), and after
    // the second file copied into the install folder.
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
    };
    for (const auto& c : cases)
    {
        TempDir temporary;
        testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
        TempDir installDir;
        // An earlier installation of every file.
        for (const wchar_t* name : kPayloadFiles)
        {
            ASSERT_LE (ensureDirectory (removeFileSpec (below (installDir.path(), name))), 1);
            ASSERT_TRUE (testsupport::writeFile (below (installDir.path(), name), "earlier " + toUtf8 (name)));
        }

        bool removed = false;
        RecordingReporter recording (installDir.path(), [&] (Report report, uint32_t done, uint32_t) {
            if (report == c.report && done == c.done && ! removed)
            {
                shellDeletePath (InstallSettings::getExtractDir());
                removed = true;
            }
        });
        const auto reports = testsupport::runInstallJobs (recording);

        ASSERT_TRUE (removed) << c.when;
        ASSERT_FALSE (reports.empty()) << c.when;
        EXPECT_EQ (reports.back().report, c.outcome) << c.when;
        EXPECT_FALSE (recording.contains (Report::DeploymentFinished)) << c.when;

        // Nothing of the earlier installation is lost: each file is either the new one, or the
        // earlier one under its own name or moved aside beside it.
        const auto installed = filesBelow (installDir.path());
        for (const wchar_t* name : kPayloadFiles)
        {
            const std::wstring path = below (installDir.path(), name);
            const std::string content = testsupport::readFile (path);
            if (content == testsupport::readFile (below (fixtureTree(), name)) && pathExists (path))
                continue;
            const bool kept = std::any_of (installed.begin(), installed.end(), [&] (const std::wstring& file) {
                return file.rfind (path, 0) == 0 && testsupport::readFile (file) == "earlier " + toUtf8 (name);
            });
            EXPECT_TRUE (kept) << c.when << ": " << toUtf8 (name);
        }
        shellDeletePath (InstallSettings::getExtractDir());
    }
}
