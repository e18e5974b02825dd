/*
 * Makes shortcuts in temporary folders and reads them back in two ways: field by field through
 * testsupport, and through resolveShortcut, which gives the target. Results below zero are
 * failures, and a failed resolve must leave the caller's string alone. The last test asks for the
 * user's shell folders.
 */
#include "shelllink.h"

#include "records.h"
#include "shellfolders.h"
#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <gtest/gtest.h>

using testsupport::join;
using testsupport::LinkFields;
using testsupport::TempDir;

namespace
{
// The parentheses join the suffix to the name first, so that the path is built from a complete
// file name.
std::wstring link (const TempDir& folder, const std::wstring& name)
{
    return folder / (name + kShortcutSuffix);
}
} // namespace

TEST (ShellLink, WritesEveryFieldAndResolvesToTheTarget)
{
    TempDir folder;
    const std::vector<std::wstring> installs = testsupport::unusualInstallFolders (folder.path());
    for (const auto& install : installs)
    {
        // Each round writes to the same link path, so from the second one on a link is already
        // there. Arguments or a target left over from the round before would fail the comparisons.
        for (const wchar_t* arguments : { L"", L"-auto" })
        {
            const std::wstring target = join (install, L"tarnwick") + testsupport::executableSuffix();
            const std::wstring linkPath = link (folder, L"Varnholt");
            const std::wstring icon = testsupport::linkIconOf (target);
            ASSERT_GE (createShortcut (target, arguments, linkPath, L"Varnholt", install, icon), 0) << toUtf8 (install);

            LinkFields fields;
            ASSERT_TRUE (testsupport::readLink (linkPath, fields)) << toUtf8 (install);
            EXPECT_EQ (fields.target, target);
            EXPECT_EQ (fields.arguments, arguments);
            EXPECT_EQ (fields.description, L"Varnholt");
            EXPECT_EQ (fields.workingDirectory, install);
            EXPECT_EQ (fields.iconPath, icon);
            EXPECT_EQ (testsupport::linkCheckReport (linkPath), "") << toUtf8 (install);

            std::wstring resolved;
            EXPECT_GE (resolveShortcut (linkPath, resolved), 0);
            EXPECT_EQ (resolved, target) << "an existing link is replaced";
        }
    }
}

TEST (ShellLink, RefusesEmptyPathsAndFailsOnMissingLinks)
{
    TempDir folder;
    const std::wstring linkPath = link (folder, L"Varnholt");
    // The link path is usable here, so the refusal comes from the empty target, and no half-made
    // link may remain. The next call turns it round: a target, but no link path.
    EXPECT_LT (createShortcut (L"", L"", linkPath, L"Varnholt", L"", L""), 0);
    EXPECT_FALSE (pathExists (linkPath));
    EXPECT_LT (createShortcut (folder / L"tarnwick", L"", L"", L"Varnholt", L"", L""), 0);
    EXPECT_LT (createShortcut (folder / L"tarnwick", L"", join (folder / L"missing", L"x.lnk"), L"", L"", L""), 0) << "no folder for the link";

    std::wstring resolved = L"untouched";
    EXPECT_LT (resolveShortcut (link (folder, L"Missing"), resolved), 0);
    EXPECT_EQ (resolved, L"untouched");

    // A file that is no link.
    ASSERT_TRUE (testsupport::writeFile (link (folder, L"Garbage"), "not a link\n"));
    // The string still holds its marker from the failed call above, so it serves for this check
    // too.
    EXPECT_LT (resolveShortcut (link (folder, L"Garbage"), resolved), 0);
    EXPECT_EQ (resolved, L"untouched");
}

TEST (ShellLink, ALinkToAMissingTargetResolvesWithoutAsking)
{
    // Without a window and with no target to find, resolving must come back on its own (the
    // search window of the shell would wait for the user).
    TempDir folder;
    // The folder "gone" is never created. The / binds before the +, so the separator and the name
    // are added to the finished path.
    const std::wstring target = folder / L"gone" + kTwPathSeparator + L"tarnwick" + testsupport::executableSuffix();
    const std::wstring linkPath = link (folder, L"Varnholt");
    ASSERT_GE (createShortcut (target, L"", linkPath, L"Varnholt", folder.path(), target), 0);
    std::wstring resolved;
    EXPECT_GE (resolveShortcut (linkPath, resolved), 0);
    EXPECT_EQ (resolved, target) << "the link's own target, as stored";
}

TEST (ShellFolders, TheUsersFoldersAreAvailable)
{
    std::wstring programs, startup, roaming;
    EXPECT_TRUE (programsFolder (programs));
    EXPECT_TRUE (commonStartupFolder (startup));
    EXPECT_TRUE (roamingDataFolder (roaming));
    EXPECT_TRUE (pathExists (roaming)) << "created when missing";
    EXPECT_FALSE (programs.empty() || startup.empty());
    // The desktop is asked for only after this preparation, because on Linux the lookup fails
    // while no desktop folder exists.
    testsupport::prepareShellFolders();
    std::wstring desktop;
    EXPECT_TRUE (desktopFolder (desktop));
    EXPECT_TRUE (pathExists (desktop));
}
