/*
 * Checks how a chosen folder becomes the install path: first the text rule that completes it with
 * the company and product folders, then the check that creates the directory, looks at free space
 * and sets the path. checkInstallDir is given no controller, yet its result is read from the
 * InstallerApp on the stack, so the tests that call it construct one first. The paths in the table
 * are written with backslashes and converted before use.
 */
#include "installdircheck.h"

#include "installer.h"
#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <algorithm>
#include <gtest/gtest.h>

#if ! defined(_WIN32)
#include <sys/mount.h>
#include <unistd.h>
#endif

using testsupport::TempDir;

namespace
{
// Writes a Windows-style path with this platform's separators.
std::wstring native (std::wstring path)
{
    std::replace (path.begin(), path.end(), L'\\', kTwPathSeparator);
    return path;
}
} // namespace

TEST (InstallDirCheck, CompletionRule)
{
    // Only the missing end is added, and the end is compared without regard to case. It is
    // compared as text, not as a whole folder name, so MyBrannock gets just the product folder. A
    // product folder without the company before it gets both. Three separators in a row come out
    // as two, since each pair is merged once.
    const struct { const wchar_t* given; const wchar_t* completed; } cases[] = {
        { L"D:\\Games", L"D:\\Games\\Brannock\\Tarnwick" },
        { L"D:\\Games\\Brannock", L"D:\\Games\\Brannock\\Tarnwick" },
        { L"d:\\games\\brannock\\tarnwick\\", L"d:\\games\\brannock\\tarnwick" },
        { L"D:\\MyBrannock", L"D:\\MyBrannock\\Tarnwick" },
        { L"D:\\", L"D:\\Brannock\\Tarnwick" },
        { L"D:\\Apps\\tarnwick", L"D:\\Apps\\tarnwick\\Brannock\\Tarnwick" },
        { L"D:\\a\\\\\\b", L"D:\\a\\\\b\\Brannock\\Tarnwick" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (completeInstallDir (native (c.given), L"Brannock", L"Tarnwick"), native (c.completed)) << toUtf8 (c.given);

    // The other platform's separator counts as ours, and doubled separators are merged.
    const std::wstring foreign = kTwPathSeparator == L'\\' ? L"D:/Games//Tools" : L"/data\\Games\\\\Tools";
    const std::wstring expected = kTwPathSeparator == L'\\' ? L"D:\\Games\\Tools\\Brannock\\Tarnwick" : L"/data/Games/Tools/Brannock/Tarnwick";
    EXPECT_EQ (completeInstallDir (foreign, L"Brannock", L"Tarnwick"), expected);
}

TEST (InstallDirCheck, AcceptsAndCreatesTheCompletedDirectory)
{
    InstallerApp controller;
    TempDir scratch;
    const std::wstring games = scratch / L"Games";

    EXPECT_EQ (checkInstallDir (games), InstallDirCheck::Accepted);
    const std::wstring completed = testsupport::join (testsupport::join (games, L"Brannock"), L"Tarnwick");
    EXPECT_TRUE (pathExists (completed));
    // The controller holds the completed path, not the one that was given.
    EXPECT_EQ (controller.getInstallPath(), completed);

    // Given with a trailing separator and already complete: taken as it is.
    EXPECT_EQ (checkInstallDir (completed + kTwPathSeparator), InstallDirCheck::Accepted);
    EXPECT_EQ (controller.getInstallPath(), completed);
}

TEST (InstallDirCheck, RefusesUnusablePaths)
{
    InstallerApp controller;
    // A marker value: a refused path must leave the earlier setting alone.
    controller.setInstallPath (L"unchanged");
#if defined(_WIN32)
    const std::wstring invalid = L"C:\\bad*name";
#else
    const std::wstring invalid = L"relative/folder";
#endif
    EXPECT_EQ (checkInstallDir (invalid), InstallDirCheck::Invalid);
    EXPECT_EQ (controller.getInstallPath(), L"unchanged");
}

#if ! defined(_WIN32)
TEST (InstallDirCheck, RequiresTwoHundredMebibytesFreeOnTheGivenVolume)
{
    // Real volumes of known size: small memory file systems, which only root may mount.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a volume needs root";

    InstallerApp controller;
    // The two sizes lie well to either side of the limit, so the little that the new folders take
    // up cannot change the verdict.
    const struct { const char* size; InstallDirCheck expected; } cases[] = {
        { "150m", InstallDirCheck::NoSpace },
        { "260m", InstallDirCheck::Accepted },
    };
    for (const auto& c : cases)
    {
        // Declared inside the loop, so each size gets a fresh mount point, removed only after the
        // unmount at the end of the round.
        TempDir volume;
        const std::string options = std::string ("size=") + c.size;
        if (mount ("tw-test", toUtf8 (volume.path()).c_str(), "tmpfs", 0, options.c_str()) != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here";
        const std::wstring chosen = volume / L"Games";
        EXPECT_EQ (checkInstallDir (chosen), c.expected) << c.size;
        // The given directory is made before the check and stays even when refused.
        EXPECT_TRUE (pathExists (chosen));
        // MNT_DETACH takes the volume out of the tree at once, even if something still holds it
        // open, so the temporary folder can be deleted next.
        umount2 (toUtf8 (volume.path()).c_str(), MNT_DETACH);
    }
}
#endif
