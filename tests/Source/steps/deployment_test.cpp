#include "deployment.h"

#include "deploymenttransaction.h"
#include "filesystem.h"
#include "recordingreporter.h"
#include "testsupport.h"
#include "twpath.h"

#include <algorithm>
#include <gtest/gtest.h>

using testsupport::join;
using testsupport::TempDir;

TEST (Deployment, ListFilesGivesAFoldersFilesBeforeThoseOfItsSubfolders)
{
    TempDir root;
    const std::wstring version = root / L"1.7.4";
    ASSERT_EQ (ensureDirectory (join (join (version, L"locales"), L"deeper")), 0);
    ASSERT_EQ (ensureDirectory (join (version, L"swiftshader")), 0);
    ASSERT_EQ (ensureDirectory (root / L"empty"), 0);
    for (const std::wstring& file :
         { root / L"tarnwick.exe", root / L"uninstall.exe", join (version, L"libcef.dll"), join (join (version, L"locales"), L"en-US.pak"),
           join (join (join (version, L"locales"), L"deeper"), L"x.bin"), join (join (version, L"swiftshader"), L"libEGL.dll") })
        ASSERT_TRUE (testsupport::writeFile (file, "x"));

    std::vector<std::wstring> files { L"stale entry" };
    ASSERT_TRUE (listFiles (root.path(), L"*", files));
    ASSERT_EQ (files.size(), 6u);

    // Top-level files first, then the version folder's, then its subfolders depth first.
    const auto position = [&] (const std::wstring& path) { return std::find (files.begin(), files.end(), path) - files.begin(); };
    EXPECT_LT (position (root / L"tarnwick.exe"), 2);
    EXPECT_LT (position (root / L"uninstall.exe"), 2);
    EXPECT_EQ (position (join (version, L"libcef.dll")), 2);
    const auto locales = position (join (join (version, L"locales"), L"en-US.pak"));
    const auto deeper = position (join (join (join (version, L"locales"), L"deeper"), L"x.bin"));
    const auto swiftshader = position (join (join (version, L"swiftshader"), L"libEGL.dll"));
    EXPECT_EQ (deeper, locales + 1) << "a subfolder's files follow its parent's directly";
    EXPECT_TRUE (swiftshader == 3 || swiftshader == 5);
}

TEST (Deployment, ListFilesFailsOnAMissingFolder)
{
    TempDir root;
    std::vector<std::wstring> files;
    EXPECT_FALSE (listFiles (root / L"missing", L"*", files));

    // A folder without files is a success with an empty list, which is how a caller tells it from
    // a missing one.
    ASSERT_TRUE (listFiles (root.path(), L"*", files));
    EXPECT_TRUE (files.empty());
}

namespace
{
using testsupport::Recorded;
using testsupport::RecordingReporter;
using testsupport::Report;

// One file at each of three depths, which gives the total of 3 in the progress reports. The ASSERT
// macros need a function returning void, and a failure here leaves only this function, not the
// calling test.
void makeTree (const std::wstring& root)
{
    ASSERT_EQ (ensureDirectory (join (join (root, L"1.7.4"), L"locales")), 0);
    ASSERT_TRUE (testsupport::writeFile (join (root, L"tarnwick.exe"), "new product"));
    ASSERT_TRUE (testsupport::writeFile (join (join (root, L"1.7.4"), L"libcef.dll"), "new runtime"));
    ASSERT_TRUE (testsupport::writeFile (join (join (join (root, L"1.7.4"), L"locales"), L"zh-CN.pak"), "new locale"));
}
} // namespace

TEST (Deployment, CopiesEveryFileReportingOneToNAndKeepsOtherFiles)
{
    RecordingReporter recording;
    TempDir source;
    TempDir target;
    makeTree (source.path());
    ASSERT_TRUE (testsupport::writeFile (target / L"tarnwick.exe", "old product")); // writable: replaced in place
    ASSERT_TRUE (testsupport::writeFile (target / L"user-settings.ini", "kept"));

    deployFiles (source.path(), target.path(), recording);

    EXPECT_EQ (testsupport::readFile (target / L"tarnwick.exe"), "new product");
    EXPECT_EQ (testsupport::readFile (join (join (join (target.path(), L"1.7.4"), L"locales"), L"zh-CN.pak")), "new locale");
    EXPECT_EQ (testsupport::readFile (target / L"user-settings.ini"), "kept");
    EXPECT_EQ (testsupport::readFile (join (source.path(), L"tarnwick.exe")), "new product"); // copied, not moved

    const std::vector<Recorded> expected = {
        { Report::DeploymentStarted, 0, 0 },  { Report::DeploymentProgress, 1, 3 }, { Report::DeploymentProgress, 2, 3 },
        { Report::DeploymentProgress, 3, 3 }, { Report::DeploymentFinished, 0, 0 },
    };
    EXPECT_TRUE (recording.reports() == expected);

    std::vector<std::wstring> files;
    ASSERT_TRUE (listFiles (target.path(), L"*", files));
    EXPECT_EQ (files.size(), 4u) << "no aside copy of a writable destination";
}

TEST (Deployment, AFileWhoseOwnPathFitsTheSystemIsPlacedThoughItsStagingNamesDoNot)
{
    // A destination a few characters short of the system's 260: the names the run gives the new
    // copy and the earlier file (a suffix of up to fifteen characters) are longer than that.
    TempDir source;
    TempDir target;
    std::wstring relative = L"1.7.4";
    // Each round adds seven characters, a separator and "nested", and the name below fills up the
    // rest exactly. With a target path of 40 characters, 28 rounds bring the folder and its
    // separator to 243; eight r and ".pak" then make 255.
    while (target.path().size() + 1 + relative.size() + 1 + 12 < 250)
        relative = join (relative, L"nested");
    const std::wstring name = std::wstring (255 - target.path().size() - 1 - relative.size() - 1 - 4, L'r') + L".pak";
    ASSERT_EQ (createDirectoryTree (join (source.path(), relative)), 0);
    ASSERT_EQ (createDirectoryTree (join (target.path(), relative)), 0);
    const std::wstring destination = join (join (target.path(), relative), name);
    // A fifteen-character suffix would bring this to 270, well past 260, while the path itself
    // still fits.
    ASSERT_EQ (destination.size(), 255u);
    ASSERT_TRUE (testsupport::writeFile (join (join (source.path(), relative), name), "new resources"));
    ASSERT_TRUE (testsupport::writeFile (destination, "earlier resources"));

    RecordingReporter recording;
    deployFiles (source.path(), target.path(), recording);
    EXPECT_EQ (recording.kinds().back(), Report::DeploymentFinished);
    EXPECT_EQ (testsupport::readFile (destination), "new resources");
    std::vector<std::wstring> files;
    ASSERT_TRUE (listFiles (target.path(), L"*", files));
    EXPECT_EQ (files.size(), 1u) << "nothing of the run is left beside it";
}

TEST (Deployment, ARunningProgramIsMovedAsideUnderItsTickSuffix)
{
    RecordingReporter recording;
    TempDir source;
    TempDir target;
    makeTree (source.path());
    const std::wstring running = target / (L"tarnwick.exe");
    // A real program is needed here: the system refuses to write into one that is running but lets
    // it be renamed, and that is what sends the deployment down this path.
    ASSERT_TRUE (testsupport::copyFile (testsupport::helperProgram (L"args_probe"), running));
    const std::wstring started = target / L"started.txt";
    testsupport::setEnvironment ("TW_PROBE_OUT", started);
    // Both variables must be set before the start, as the child takes over the environment at that
    // moment. The time has to outlast the deployment, or the file would no longer be in use.
    testsupport::setEnvironment ("TW_PROBE_SLEEP_MS", L"4000");
    auto runner = testsupport::startProcess (running);
    // The output file proves that the program is running before the deployment begins.
    ASSERT_TRUE (testsupport::waitForFile (started, 20000));

    deployFiles (source.path(), target.path(), recording);
    EXPECT_EQ (testsupport::readFile (running), "new product");

    std::vector<std::wstring> files;
    ASSERT_TRUE (listFiles (target.path(), L"*", files));
    // Finding the prefix at position 0 means that the name starts with it; what follows the
    // underscore varies from run to run.
    const auto aside = std::find_if (files.begin(), files.end(), [&] (const std::wstring& f) { return f.rfind (running + L"_", 0) == 0; });
    ASSERT_NE (aside, files.end());
    // The earlier program is whole under its new name, so it was moved and not overwritten.
    EXPECT_EQ (testsupport::readFile (*aside), testsupport::readFile (testsupport::helperProgram (L"args_probe")));
    EXPECT_EQ (recording.reports().back().report, Report::DeploymentFinished);
    // Windows deletes it at the next restart; on Linux the next run does, once it is no longer in use.
    const std::wstring asidePath = *aside;
    // The separator serves as the test for Windows.
    EXPECT_EQ (testsupport::scheduledForDeletionAtRestart (asidePath), kTwPathSeparator == L'\\');
    // The program has to end first, as Windows does not delete the file of a running one.
    testsupport::waitForProcess (runner);

    EXPECT_TRUE (recoverInstallFolder (target.path()));
    ASSERT_TRUE (listFiles (target.path(), L"*", files));
    EXPECT_EQ (files.size(), 4u) << "the three files and the program's own output: no aside, no journal";
    EXPECT_FALSE (pathExists (asidePath));
}

TEST (Deployment, EmptyAndMissingSources)
{
    RecordingReporter recording;
    TempDir source;
    TempDir target;
    ASSERT_EQ (ensureDirectory (source / L"empty-folder"), 0);
    deployFiles (source.path(), target.path(), recording);
    // With no files there is no progress report, and the run still counts as finished. The extra
    // parentheses keep the macro from splitting its argument at the commas inside the braces.
    EXPECT_TRUE ((recording.reports() == std::vector<Recorded> { { Report::DeploymentStarted, 0, 0 }, { Report::DeploymentFinished, 0, 0 } }));
    EXPECT_FALSE (pathExists (target / L"empty-folder")) << "empty folders are not reproduced";

    RecordingReporter missing;
    // The start is reported even here, and the failure takes the place of the finish, so a
    // listener gets a closing report in both cases.
    deployFiles (source / L"missing", target.path(), missing);
    EXPECT_TRUE ((missing.reports() == std::vector<Recorded> { { Report::DeploymentStarted, 0, 0 }, { Report::DeploymentFailed, 0, 0 } }));
}
