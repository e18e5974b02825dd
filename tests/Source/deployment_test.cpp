/*
 * Builds small folder trees in a temporary folder and checks which paths listFiles returns, in
 * what order, and how it reports a folder that is missing.
 */
#include "deployment.h"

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
    // A folder without files must add nothing, so the count below stays at six.
    ASSERT_EQ (ensureDirectory (root / L"empty"), 0);
    for (const std::wstring& file : { root / L"tarnwick.exe", root / L"uninstall.exe", join (version, L"libcef.dll"),
                                      join (join (version, L"locales"), L"en-US.pak"), join (join (join (version, L"locales"), L"deeper"), L"x.bin"),
                                      join (join (version, L"swiftshader"), L"libEGL.dll") })
        ASSERT_TRUE (testsupport::writeFile (file, "x"));

    // The list starts with an entry to show that listFiles replaces its content: appending would
    // give a size of 7.
    std::vector<std::wstring> files { L"stale entry" };
    ASSERT_TRUE (listFiles (root.path(), L"*", files));
    ASSERT_EQ (files.size(), 6u);

    // Top-level files first, then the version folder's, then its subfolders depth first.
    const auto position = [&] (const std::wstring& path) { return std::find (files.begin(), files.end(), path) - files.begin(); };
    // The order of the two top-level files is left open, so each may be at 0 or 1; a missing path
    // would give 6 and fail.
    EXPECT_LT (position (root / L"tarnwick.exe"), 2);
    EXPECT_LT (position (root / L"uninstall.exe"), 2);
    EXPECT_EQ (position (join (version, L"libcef.dll")), 2);
    const auto locales = position (join (join (version, L"locales"), L"en-US.pak"));
    const auto deeper = position (join (join (join (version, L"locales"), L"deeper"), L"x.bin"));
    const auto swiftshader = position (join (join (version, L"swiftshader"), L"libEGL.dll"));
    EXPECT_EQ (deeper, locales + 1) << "a subfolder's files follow its parent's directly";
    // The order of the two subfolders is open too: swiftshader visited first is at 3, with
    // locales' files at 4 and 5; visited last it is at 5.
    EXPECT_TRUE (swiftshader == 3 || swiftshader == 5);
}

TEST (Deployment, ListFilesFailsOnAMissingFolder)
{
    TempDir root;
    std::vector<std::wstring> files;
    EXPECT_FALSE (listFiles (root / L"missing", L"*", files));

    // An existing folder without files succeeds with an empty list, unlike the missing one.
    ASSERT_TRUE (listFiles (root.path(), L"*", files));
    EXPECT_TRUE (files.empty());
}
