#include "installdircheck.h"

#include "filesystem.h"
#include "folderhandle.h"
#include "shellfolders.h"
#include "testsupport.h"
#include "testvolume.h"
#include "twpath.h"
#include "twstring.h"

#include <gtest/gtest.h>

using testsupport::TempDir;

TEST (InstallDirCheck, CompletionRule)
{
    const struct
    {
        const wchar_t* given;
        const wchar_t* completed;
    } cases[] = {
        { L"D:\\Games", L"D:\\Games\\Brannock\\Tarnwick" },
        { L"D:\\Games\\Brannock", L"D:\\Games\\Brannock\\Tarnwick" },
        { L"d:\\games\\brannock\\tarnwick\\", L"d:\\games\\brannock\\tarnwick" },
        { L"D:\\MyBrannock", L"D:\\MyBrannock\\Tarnwick" },
        { L"D:\\", L"D:\\Brannock\\Tarnwick" },
        { L"D:\\Apps\\tarnwick", L"D:\\Apps\\tarnwick\\Brannock\\Tarnwick" },
        { L"D:\\a\\\\\\b", L"D:\\a\\\\b\\Brannock\\Tarnwick" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (completeInstallDir (withNativeSeparators (c.given), L"Brannock", L"Tarnwick"), withNativeSeparators (c.completed))
            << toUtf8 (c.given);

    // The other platform's separator counts as ours, and doubled separators are merged.
    const std::wstring foreign = kTwPathSeparator == L'\\' ? L"D:/Games//Tools" : L"/data\\Games\\\\Tools";
    const std::wstring expected = kTwPathSeparator == L'\\' ? L"D:\\Games\\Tools\\Brannock\\Tarnwick" : L"/data/Games/Tools/Brannock/Tarnwick";
    EXPECT_EQ (completeInstallDir (foreign, L"Brannock", L"Tarnwick"), expected);
}

namespace
{
InstallDirCheck check (const std::wstring& path, std::wstring& installPath)
{
    return checkInstallDir (path, L"Brannock", L"Tarnwick", installPath);
}
} // namespace

TEST (InstallDirCheck, AcceptsAndCreatesTheCompletedDirectory)
{
    TempDir scratch;
    const std::wstring games = scratch / L"Games";
    const bool keepsAccessLists = testsupport::keepsAccessLists (scratch.path());

    std::wstring installPath;
    {
        // Made with every permission the folder above would let them have: the folders the check
        // makes get the programs folder's rights, as the deployment's own do.
        testsupport::ScopedNoUmask everyPermission;
        EXPECT_EQ (check (games, installPath), InstallDirCheck::Accepted);
    }
    const std::wstring completed = testsupport::join (testsupport::join (games, L"Brannock"), L"Tarnwick");
    EXPECT_TRUE (pathExists (completed));
    EXPECT_EQ (installPath, completed);
    for (const std::wstring& folder : { games, completed })
    {
        FolderHandle::Status status = FolderHandle::Status::Failed;
        const auto opened = FolderHandle::open (folder, status);
        ASSERT_NE (opened, nullptr) << toUtf8 (folder);
        EXPECT_TRUE (opened->closedToOthers()) << toUtf8 (folder);
        if (keepsAccessLists)
            EXPECT_TRUE (testsupport::accessListProtected (folder)) << toUtf8 (folder);
    }

    // Given with a trailing separator and already complete: taken as it is.
    installPath.clear();
    EXPECT_EQ (check (completed + kTwPathSeparator, installPath), InstallDirCheck::Accepted);
    EXPECT_EQ (installPath, completed);
}

TEST (InstallDirCheck, BeforeTheUserChoosesTheRecordedDirectoryOrTheProgramsFolderIsTaken)
{
    // A recorded directory is taken as it is, even when it no longer exists.
    const std::wstring gone = testsupport::join (testsupport::join (L"nowhere", L"gone"), L"Tarnwick");
    EXPECT_EQ (chooseInstallDir (gone, L"Brannock", L"Tarnwick"), gone);
    EXPECT_EQ (chooseInstallDir (L"", L"Brannock", L"Tarnwick"),
               testsupport::join (testsupport::join (programFilesPath(), L"Brannock"), L"Tarnwick"));
}

TEST (InstallDirCheck, RefusesUnusablePaths)
{
    std::wstring installPath = L"unchanged";
    const std::wstring invalid = testsupport::unusableFolderPath();
    EXPECT_EQ (check (invalid, installPath), InstallDirCheck::Invalid);
    EXPECT_EQ (installPath, L"unchanged");
}

TEST (InstallDirCheck, RequiresTwoHundredMebibytesFreeOnTheGivenVolume)
{
    // Real volumes of known size.
    const struct
    {
        const char* size;
        InstallDirCheck expected;
    } cases[] = {
        { "150m", InstallDirCheck::NoSpace },
        { "260m", InstallDirCheck::Accepted },
    };
    for (const auto& c : cases)
    {
        testsupport::TestVolume volume (testsupport::TestVolume::Kind::Sized, c.size);
        if (! volume.available())
            GTEST_SKIP() << volume.whyMissing();
        const std::wstring chosen = testsupport::join (volume.path(), L"Games");
        std::wstring installPath;
        EXPECT_EQ (check (chosen, installPath), c.expected) << c.size;
        // The given directory is made before the check and stays even when refused.
        EXPECT_TRUE (pathExists (chosen));
    }
}

TEST (InstallDirCheck, ExactlyTwoHundredMebibytesFreeAreEnoughAndOnePageLessIsNot)
{
    testsupport::TestVolume volume (testsupport::TestVolume::Kind::Sized, "210m");
    if (! volume.available())
        GTEST_SKIP() << volume.whyMissing();
    // The completed directory made beforehand, so that the check makes nothing that takes room.
    const std::wstring chosen = testsupport::join (volume.path(), L"Games");
    ASSERT_EQ (ensureDirectory (testsupport::join (testsupport::join (chosen, L"Brannock"), L"Tarnwick")), 0);
    uint64_t free = 0;
    ASSERT_EQ (freeSpaceForCaller (chosen, free), FreeSpaceError::None);
    ASSERT_GT (free, kRequiredFreeBytes);

    // A filler leaves exactly the required room, then one page less.
    const std::wstring filler = testsupport::join (volume.path(), L"filler.bin");
    const uint64_t page = 4096;
    for (const uint64_t less : { uint64_t { 0 }, page })
    {
        ASSERT_TRUE (testsupport::writeFile (filler, std::string (free - kRequiredFreeBytes + less, 'x')));
        uint64_t left = 0;
        ASSERT_EQ (freeSpaceForCaller (chosen, left), FreeSpaceError::None);
        ASSERT_EQ (left, kRequiredFreeBytes - less) << "the volume does not count in pages of " << page;
        std::wstring installPath;
        EXPECT_EQ (check (chosen, installPath), less == 0 ? InstallDirCheck::Accepted : InstallDirCheck::NoSpace) << less;
    }
}
