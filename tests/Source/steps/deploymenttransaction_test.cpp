// A deployment ended at every single step (as a killed process would end it: no clean-up runs)
// must leave the install folder so that the next run restores the earlier installation exactly,
// or completes the new one once every new file was in place; then installs the new one.

#include "deployment.h"
#include "deploymentjournal.h"
#include "deploymenttransaction.h"
#include "filesystem.h"
#include "folderhandle.h"
#include "foldersnapshot.h"
#include "recordingreporter.h"
#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <gtest/gtest.h>

using testsupport::FolderSnapshot;
using testsupport::join;
using testsupport::Report;
using testsupport::snapshotFolder;
using testsupport::TempDir;

namespace
{
// Ends the run at the n-th step it takes (counted from its first), by an exception that nothing
// in the deployment catches: what is on disk then is what a kill at that moment leaves.
struct Killed
{};
uint32_t killAfter = 0;
uint32_t firstStep = 0;
uint32_t stepsTaken = 0;

void countOrKill (uint32_t step)
{
    if (firstStep == 0)
        firstStep = step;
    stepsTaken = step - firstStep + 1;
    if (stepsTaken == killAfter)
        throw Killed {};
}

// Runs what with the hook; true if it was ended at the step.
template <typename Run>
bool runUntilStep (uint32_t step, Run run)
{
    killAfter = step;
    firstStep = 0;
    stepsTaken = 0;
    setDeploymentStepHook (countOrKill);
    bool killed = false;
    try
    {
        run();
    }
    catch (const Killed&)
    {
        killed = true;
    }
    setDeploymentStepHook (nullptr);
    return killed;
}

// The earlier installation: two files the payload replaces (one in a folder), a file of the user's
// and a folder of the user's; the new payload adds a file beside them and a folder of two levels.
FolderSnapshot earlierInstallation()
{
    return { { "tarnwick.exe", "earlier product" },
             { "1.7.4", "<folder>" },
             { "1.7.4/libcef.dll", "earlier runtime" },
             { "user-notes.txt", "the user's own" },
             { "logs", "<folder>" } };
}

void makePayload (const std::wstring& root)
{
    const std::wstring version = join (root, L"1.7.4");
    ASSERT_EQ (ensureDirectory (join (join (version, L"locales"), L"deeper")), 0);
    ASSERT_TRUE (testsupport::writeFile (join (root, L"tarnwick.exe"), "new product"));
    ASSERT_TRUE (testsupport::writeFile (join (root, L"uninstall.exe"), "new uninstaller"));
    ASSERT_TRUE (testsupport::writeFile (join (version, L"libcef.dll"), "new runtime"));
    ASSERT_TRUE (testsupport::writeFile (join (join (version, L"locales"), L"zh-CN.pak"), "new locale"));
    ASSERT_TRUE (testsupport::writeFile (join (join (join (version, L"locales"), L"deeper"), L"x.bin"), "new deeper"));
}

FolderSnapshot newInstallation()
{
    FolderSnapshot expected = earlierInstallation();
    expected["tarnwick.exe"] = "new product";
    expected["uninstall.exe"] = "new uninstaller";
    expected["1.7.4/libcef.dll"] = "new runtime";
    expected["1.7.4/locales"] = "<folder>";
    expected["1.7.4/locales/zh-CN.pak"] = "new locale";
    expected["1.7.4/locales/deeper"] = "<folder>";
    expected["1.7.4/locales/deeper/x.bin"] = "new deeper";
    return expected;
}

bool deploys (const std::wstring& source, const std::wstring& target)
{
    testsupport::RecordingReporter recording;
    deployFiles (source, target, recording);
    return recording.kinds().back() == Report::DeploymentFinished;
}
} // namespace

TEST (DeploymentTransaction, AKillAtAnyStepIsUndoneOrCompletedByTheNextRun)
{
    TempDir source;
    TempDir target;
    makePayload (source.path());

    // A whole run, counted: the journal, five copies, two files moved aside and five placed, the
    // commit, the two earlier files deleted, the journal deleted.
    testsupport::restoreFolder (target.path(), earlierInstallation());
    ASSERT_FALSE (runUntilStep (0, [&] { ASSERT_TRUE (deploys (source.path(), target.path())); }));
    const uint32_t total = stepsTaken;
    ASSERT_EQ (total, 1u + 5 + 2 + 5 + 1 + 2 + 1);
    const uint32_t commit = total - 3;
    EXPECT_TRUE (snapshotFolder (target.path()) == newInstallation()) << testsupport::differences (newInstallation(), snapshotFolder (target.path()));

    for (uint32_t step = 1; step <= total; ++step)
    {
        testsupport::restoreFolder (target.path(), earlierInstallation());
        ASSERT_TRUE (runUntilStep (step, [&] { deploys (source.path(), target.path()); })) << step;

        // The next run, before it installs anything.
        EXPECT_TRUE (recoverInstallFolder (target.path())) << step;
        const FolderSnapshot expected = step < commit ? earlierInstallation() : newInstallation();
        EXPECT_TRUE (snapshotFolder (target.path()) == expected)
            << "killed at step " << step << ": " << testsupport::differences (expected, snapshotFolder (target.path()));

        EXPECT_TRUE (deploys (source.path(), target.path())) << step;
        EXPECT_TRUE (snapshotFolder (target.path()) == newInstallation()) << step;
    }
}

TEST (DeploymentTransaction, AKilledRestoreIsTakenUpByTheRunAfterIt)
{
    TempDir source;
    TempDir target;
    makePayload (source.path());

    // Killed once every new file is in place and before the commit: the most there is to undo.
    testsupport::restoreFolder (target.path(), earlierInstallation());
    ASSERT_TRUE (runUntilStep (1 + 5 + 2 + 5, [&] { deploys (source.path(), target.path()); }));
    const FolderSnapshot killed = snapshotFolder (target.path());
    ASSERT_FALSE (runUntilStep (0, [&] { EXPECT_TRUE (recoverInstallFolder (target.path())); }));
    const uint32_t restoreSteps = stepsTaken;
    ASSERT_EQ (restoreSteps, 2u + 3 + 1 + 2) << "two earlier files back, three new ones deleted, the journal, two folders";

    for (uint32_t step = 1; step <= restoreSteps; ++step)
    {
        testsupport::restoreFolder (target.path(), killed);
        ASSERT_TRUE (runUntilStep (step, [&] { recoverInstallFolder (target.path()); })) << step;
        EXPECT_TRUE (recoverInstallFolder (target.path())) << step;
        EXPECT_TRUE (snapshotFolder (target.path()) == earlierInstallation())
            << "restore killed at step " << step << ": " << testsupport::differences (earlierInstallation(), snapshotFolder (target.path()));
    }
}

TEST (DeploymentTransaction, AFailedRunLeavesTheFolderAsItWas)
{
    TempDir source;
    TempDir target;
    makePayload (source.path());
    testsupport::restoreFolder (target.path(), earlierInstallation());

    // A payload file gone once three were copied: the fourth copy fails.
    std::vector<std::wstring> files;
    ASSERT_TRUE (listFiles (source.path(), L"*", files));
    testsupport::RecordingReporter recording ([&] (Report report, uint32_t done, uint32_t) {
        if (report == Report::DeploymentProgress && done == 3)
            deletePlainFile (files[3]);
    });
    deployFiles (source.path(), target.path(), recording);
    EXPECT_EQ (recording.kinds(), (std::vector<Report> { Report::DeploymentStarted, Report::DeploymentProgress, Report::DeploymentProgress,
                                                         Report::DeploymentProgress, Report::DeploymentFailed }));
    EXPECT_TRUE (snapshotFolder (target.path()) == earlierInstallation())
        << testsupport::differences (earlierInstallation(), snapshotFolder (target.path()));
}

// An install folder of 240 characters: the journal's and the staged files' names beside the
// payload's own go past the system's usual limit, and the deployment still completes.
TEST (DeploymentTransaction, AnInstallFolderOf240CharactersDeploys)
{
    TempDir source;
    TempDir scratch;
    makePayload (source.path());
    std::wstring target = scratch.path();
    while (240 - target.size() > 42)
        target = join (target, std::wstring (40, L'd'));
    target = join (target, std::wstring (240 - target.size() - 1, L'e'));
    ASSERT_EQ (target.size(), 240u);
    ASSERT_EQ (ensureDirectory (target), 0);
    testsupport::restoreFolder (target, earlierInstallation());

    EXPECT_TRUE (deploys (source.path(), target));
    EXPECT_TRUE (snapshotFolder (target) == newInstallation()) << testsupport::differences (newInstallation(), snapshotFolder (target));
}

// A deployment holds its journal while it runs: an installer started meanwhile (in another
// session, where the installer's instance guard is another) undoes nothing of it and installs
// nothing over it; once the deployment has ended, its journal is gone.
TEST (DeploymentTransaction, ADeploymentThatRunsIsNeverRecoveredByAnother)
{
    TempDir source;
    TempDir target;
    makePayload (source.path());
    testsupport::restoreFolder (target.path(), earlierInstallation());
    std::vector<std::wstring> files;
    ASSERT_TRUE (listFiles (source.path(), L"*", files));
    std::vector<std::wstring> relative;
    for (const std::wstring& file : files)
        relative.push_back (file.substr (source.path().size()));

    DeploymentTransaction running (target.path());
    ASSERT_TRUE (running.begin (relative));
    for (size_t i = 0; i < files.size(); ++i)
        ASSERT_TRUE (running.stage (files[i], relative[i]));
    ASSERT_TRUE (running.placeAll());
    const FolderSnapshot midway = snapshotFolder (target.path());

    EXPECT_FALSE (recoverInstallFolder (target.path())) << "a deployment that runs is not an earlier run's";
    EXPECT_TRUE (snapshotFolder (target.path()) == midway) << testsupport::differences (midway, snapshotFolder (target.path()));
    EXPECT_FALSE (deploys (source.path(), target.path())) << "nothing is installed over a deployment that runs";
    EXPECT_TRUE (snapshotFolder (target.path()) == midway) << testsupport::differences (midway, snapshotFolder (target.path()));

    ASSERT_TRUE (running.commit());
    EXPECT_TRUE (snapshotFolder (target.path()) == newInstallation()) << testsupport::differences (newInstallation(), snapshotFolder (target.path()));
}

TEST (DeploymentTransaction, JournalsThatAreNotWholeOrReachOutsideAreNeverFollowed)
{
    const std::wstring s (1, kTwPathSeparator);
    const struct
    {
        const char* what;
        std::string text;
        bool removed; // a journal cut off before it was whole names no change: it goes
    } cases[] = {
        { "cut off in its header", "tarnwick deployment jou", true },
        { "cut off before its end", "tarnwick deployment journal 1\nsuffix\t_77\ncreate\t" + toUtf8 (s) + "victim.txt\n", true },
        { "a stranger's", "some other journal\nsuffix\t_77\ncreate\t" + toUtf8 (s) + "victim.txt\nready\n", false },
        { "climbing out", "tarnwick deployment journal 1\nsuffix\t_77\ncreate\t" + toUtf8 (s + L".." + s + L"outside.txt") + "\nready\n", false },
        { "a bare name", "tarnwick deployment journal 1\nsuffix\t_77\ncreate\tvictim.txt\nready\n", false },
        { "a suffix that is a path", "tarnwick deployment journal 1\nsuffix\t_7" + toUtf8 (s) + "..\ncreate\t" + toUtf8 (s) + "victim.txt\nready\n",
          false },
        { "a record after its end", "tarnwick deployment journal 1\nsuffix\t_77\nready\ncreate\t" + toUtf8 (s) + "victim.txt\n", false },
    };
    for (const auto& c : cases)
    {
        TempDir scratch;
        const std::wstring folder = scratch / L"Tarnwick";
        ASSERT_EQ (ensureDirectory (folder), 0);
        ASSERT_TRUE (testsupport::writeFile (join (folder, L"victim.txt"), "kept"));
        ASSERT_TRUE (testsupport::writeFile (scratch / L"outside.txt", "kept"));
        const std::wstring journal = join (folder, journalName (L"_77"));
        ASSERT_TRUE (testsupport::writeFile (journal, c.text));

        EXPECT_TRUE (recoverInstallFolder (folder)) << c.what;
        EXPECT_EQ (testsupport::readFile (join (folder, L"victim.txt")), "kept") << c.what;
        EXPECT_EQ (testsupport::readFile (scratch / L"outside.txt"), "kept") << c.what;
        EXPECT_EQ (pathExists (journal), ! c.removed) << c.what;
    }
}

TEST (DeploymentTransaction, JournalNamesSurviveCharactersThatEndALine)
{
    TempDir scratch;
    const std::wstring s (1, kTwPathSeparator);
    DeploymentPlan plan;
    plan.suffix = L"_-12";
    plan.folders = { L"", s + L"a\tb" };
    plan.replaced = { s + L"100%.txt", s + L"\u8bf4\u660e.txt" };
    plan.created = { s + L"a\tb" + s + L"line\r\nbreak" };
    FolderHandle::Status status = FolderHandle::Status::Failed;
    const auto folder = FolderHandle::open (scratch.path(), status);
    ASSERT_NE (folder, nullptr);
    const std::wstring name = journalName (plan.suffix);
    auto journal = writeJournal (*folder, name, plan);
    ASSERT_NE (journal, nullptr);
    EXPECT_EQ (writeJournal (*folder, name, plan), nullptr) << "an existing journal is never overwritten";

    DeploymentPlan read;
    EXPECT_EQ (readJournal (*journal, read), JournalState::Open);
    EXPECT_EQ (read.suffix, plan.suffix);
    EXPECT_EQ (read.folders, plan.folders);
    EXPECT_EQ (read.replaced, plan.replaced);
    EXPECT_EQ (read.created, plan.created);
    ASSERT_TRUE (markJournalCommitted (*journal));
    EXPECT_EQ (readJournal (*journal, read), JournalState::Committed);
    EXPECT_EQ (findJournals (*folder), std::vector<std::wstring> { name });
}

namespace
{
enum class Planted
{
    LinkOnTheWay,       // the journal names a folder that is a link to the victims' folder outside
    FolderOpenToOthers, // the install folder is one every account may write in
    AnotherAccounts     // the journal belongs to another account
};

// An open journal planted in an install folder, naming files of the folder "sub" to delete and to
// rename over others; after the recovery every one of them must be as it was. Skips where the
// system cannot plant it.
void expectPlantedJournalLeftAlone (Planted planted)
{
    const std::wstring s (1, kTwPathSeparator);
    const std::wstring sub = s + L"sub";
    const std::string journalText = "tarnwick deployment journal 1\nsuffix\t_77\nfolder\t" + toUtf8 (sub) + "\nreplace\t"
                                    + toUtf8 (sub + s + L"victim.txt") + "\ncreate\t" + toUtf8 (sub + s + L"new.txt") + "\nready\n";
    // What an open journal's undo would delete or rename: a staged copy, an earlier file moved
    // aside (renamed back over the victim), a new file.
    const FolderSnapshot victims { { "victim.txt", "kept" },
                                   { "victim.txt_77", "put back over the victim" },
                                   { "victim.txt_77.new", "a staged copy" },
                                   { "new.txt", "a new file" } };
    TempDir scratch;
    const std::wstring folder = scratch / L"Tarnwick";
    ASSERT_EQ (ensureDirectory (folder), 0);
    const bool throughLink = planted == Planted::LinkOnTheWay;
    const std::wstring victimsFolder = throughLink ? scratch / L"outside" : join (folder, L"sub");
    ASSERT_EQ (ensureDirectory (victimsFolder), 0);
    if (throughLink && ! testsupport::makeFolderLink (join (folder, L"sub"), victimsFolder))
        GTEST_SKIP() << "this system cannot make a link to a folder here";
    testsupport::restoreFolder (victimsFolder, victims);
    const std::wstring journal = join (folder, journalName (L"_77"));
    ASSERT_TRUE (testsupport::writeFile (journal, journalText));
    if (planted == Planted::FolderOpenToOthers)
        ASSERT_TRUE (testsupport::openToEveryone (folder));
    if (planted == Planted::AnotherAccounts && ! testsupport::giveToAnotherAccount (journal))
        GTEST_SKIP() << "this system does not give a file to another account here (on Linux only root may)";

    EXPECT_TRUE (recoverInstallFolder (folder));
    EXPECT_TRUE (snapshotFolder (victimsFolder) == victims) << testsupport::differences (victims, snapshotFolder (victimsFolder));
    // A journal whose every path leads through a link names nothing of the folder's: it may go.
    if (! throughLink)
        EXPECT_TRUE (pathExists (journal)) << "the journal is left for a person to look at";
}
} // namespace

// The recovery acts only through the install folder's own folders, never through a link or
// junction planted in the place of one.
TEST (DeploymentTransaction, RecoveryNeverActsThroughALink)
{
    expectPlantedJournalLeftAlone (Planted::LinkOnTheWay);
}

// The recovery acts only on journals that nobody but the system's administrators (on Linux root or
// the installing account) could have put there.
TEST (DeploymentTransaction, RecoveryLeavesAJournalInAFolderOthersMayWriteIn)
{
    expectPlantedJournalLeftAlone (Planted::FolderOpenToOthers);
}

TEST (DeploymentTransaction, RecoveryLeavesAJournalOfAnotherAccount)
{
    expectPlantedJournalLeftAlone (Planted::AnotherAccounts);
}

// An install folder the deployment makes where every account may write (a second volume's root)
// is one that only the administrators change, like the programs folder: a journal there is
// trusted, and nobody else can plant one.
TEST (DeploymentTransaction, AnInstallFolderMadeWhereOthersMayWriteIsClosedToThem)
{
    TempDir source;
    TempDir scratch;
    makePayload (source.path());
    ASSERT_TRUE (testsupport::openToEveryone (scratch.path()));
    const std::wstring company = join (scratch.path(), L"Brannock");
    const std::wstring target = join (company, L"Tarnwick");

    const bool keepsAccessLists = testsupport::keepsAccessLists (scratch.path());
    // Made with every permission the folder above would let them have.
    testsupport::ScopedNoUmask everyPermission;
    EXPECT_TRUE (deploys (source.path(), target));
    for (const std::wstring& folder : { company, target })
    {
        FolderHandle::Status status = FolderHandle::Status::Failed;
        const auto opened = FolderHandle::open (folder, status);
        ASSERT_NE (opened, nullptr) << toUtf8 (folder);
        EXPECT_TRUE (opened->closedToOthers()) << toUtf8 (folder);
        if (keepsAccessLists)
            EXPECT_TRUE (testsupport::accessListProtected (folder)) << toUtf8 (folder) << ": its rights are passed down from the folder above";
    }
    if (! keepsAccessLists)
        GTEST_SKIP() << "this system does not keep a folder's access list as given: only that nobody else may change it is shown";
}

// A deployment places nothing through a link planted in the install folder in the place of one of
// its folders: it fails, and the folder the link leads to is untouched.
TEST (DeploymentTransaction, ADeploymentNeverWritesThroughALinkInTheInstallFolder)
{
    TempDir source;
    TempDir target;
    TempDir outside;
    makePayload (source.path());
    const FolderSnapshot elsewhere { { "libcef.dll", "someone else's" } };
    testsupport::restoreFolder (outside.path(), elsewhere);
    if (! testsupport::makeFolderLink (join (target.path(), L"1.7.4"), outside.path()))
        GTEST_SKIP() << "this system cannot make a link to a folder here";

    EXPECT_FALSE (deploys (source.path(), target.path()));
    EXPECT_TRUE (snapshotFolder (outside.path()) == elsewhere) << testsupport::differences (elsewhere, snapshotFolder (outside.path()));
}
