/*
 * Checks the path helpers against the real file system: where the program and its user data live,
 * and how folders are made, measured and deleted. Tests that write to disk work inside a TempDir
 * of their own, build paths with the platform's separator, and confirm each effect through
 * pathExists, so a fault there shows up in several tests at once.
 */
#include "twpath.h"

#include "testsupport.h"
#include "twstring.h"

#include <cstdlib>
#include <gtest/gtest.h>

using testsupport::TempDir;

TEST (TwPath, ModuleFileNameIsTheProgramsOwnName)
{
    // This ties the test to the name of its executable: building it under another name makes it
    // fail.
    EXPECT_EQ (moduleFileName(), L"twpath_test" + testsupport::executableSuffix());
}

TEST (TwPath, UserDataPathLiesUnderTheLocalApplicationDataFolder)
{
    const std::wstring local = localAppDataPath();
    ASSERT_FALSE (local.empty());
    // Callers append a separator themselves, as the expected path below does, so a trailing one
    // here would be doubled.
    EXPECT_NE (local.back(), kTwPathSeparator);
    EXPECT_TRUE (pathExists (local));
    const std::wstring expected = local + kTwPathSeparator + L"Brannock" + kTwPathSeparator + L"Pluvex";
    EXPECT_EQ (userDataPath(), expected);
}

TEST (TwPath, EnsureDirectoryCreatesNestedFoldersOnce)
{
    TempDir scratch;
    const std::wstring nested = scratch / L"a" + kTwPathSeparator + L"b" + kTwPathSeparator + L"c";
    EXPECT_FALSE (pathExists (nested));
    // A trailing separator is accepted, and one call makes all three levels. The result is 0
    // because the folder was new; the same call without the separator then gives 1.
    EXPECT_EQ (ensureDirectory (nested + kTwPathSeparator), 0);
    EXPECT_TRUE (pathExists (nested));
    EXPECT_EQ (ensureDirectory (nested), 1);

    // A file in the way is reported, not replaced.
    ASSERT_TRUE (testsupport::writeFile (scratch / L"file", "x"));
    // A result of 1 only says that something exists at the path: a plain file gives it just as a
    // folder does.
    EXPECT_EQ (ensureDirectory (scratch / L"file"), 1);
    // The slash binds tighter than the plus, so this is the file's path with a further level below
    // it, which cannot be made.
    const int blocked = ensureDirectory (scratch / L"file" + kTwPathSeparator + L"sub");
    EXPECT_NE (blocked, 0);
    EXPECT_NE (blocked, 1);
}

TEST (TwPath, AFolderTheSystemRefusesIsNeitherCreatedNorExisting)
{
    // 0 and 1 mean "created" and "already there"; a refusal must be neither, whatever its error
    // number (EPERM is 1).
    const std::wstring refused = testsupport::refusedFolderPath();
    // Whether such a folder exists depends on the machine and the account, so its absence skips
    // the test rather than failing it.
    if (refused.empty())
        GTEST_SKIP() << "no folder at hand that the system refuses";
    EXPECT_GT (ensureDirectory (refused), 1);
    EXPECT_FALSE (pathExists (refused));
}

TEST (TwPath, JoinAndNativeSeparators)
{
    const std::wstring s (1, kTwPathSeparator);
    EXPECT_EQ (joinPath (L"a", L"b"), L"a" + s + L"b");
    // An empty first part still gets its separator, so the result is a path from the root, not the
    // bare second part.
    EXPECT_EQ (joinPath (L"", L"b"), s + L"b");
    EXPECT_EQ (withNativeSeparators (L"a/b\\c"), L"a" + s + L"b" + s + L"c");
}

TEST (TwPath, ShellDeletePathRemovesFilesAndTrees)
{
    TempDir scratch;
    const std::wstring tree = scratch / L"tree";
    ASSERT_EQ (ensureDirectory (tree + kTwPathSeparator + L"sub" + kTwPathSeparator + L"deeper"), 0);
    ASSERT_TRUE (testsupport::writeFile (tree + kTwPathSeparator + L"a.txt", "a"));
    // The non-ASCII name, one level down, shows that the deletion copes with wide names inside a
    // tree too.
    ASSERT_TRUE (testsupport::writeFile (tree + kTwPathSeparator + L"sub" + kTwPathSeparator + L"\u6587\u4ef6.txt", "b"));
    ASSERT_TRUE (testsupport::writeFile (scratch / L"single.bin", "c"));

    shellDeletePath (tree);
    shellDeletePath (scratch / L"single.bin");
    EXPECT_FALSE (pathExists (tree));
    EXPECT_FALSE (pathExists (scratch / L"single.bin"));
    EXPECT_TRUE (pathExists (scratch.path()));

    shellDeletePath (scratch / L"does-not-exist"); // returns quietly
    EXPECT_TRUE (pathExists (scratch.path()));
}

TEST (TwPath, DirectorySizeAddsFilesOfNestedFolders)
{
    TempDir scratch;
    uint64_t size = 0;
    // A missing folder adds nothing, so the total stays at its starting 0.
    directorySize (scratch / L"missing", size);
    EXPECT_EQ (size, 0u);

    const std::wstring root = scratch / L"root";
    ASSERT_EQ (ensureDirectory (root + kTwPathSeparator + L"sub" + kTwPathSeparator + L"empty"), 0);
    ASSERT_TRUE (testsupport::writeFile (root + kTwPathSeparator + L"ten.bin", std::string (10, 'x')));
    ASSERT_TRUE (testsupport::writeFile (root + kTwPathSeparator + L"sub" + kTwPathSeparator + L"five.bin", std::string (5, 'y')));
    directorySize (root, size);
    // 10 bytes at the top plus 5 one level down; the empty folder adds nothing.
    EXPECT_EQ (size, 15u);

    // The accumulator is added to, not replaced.
    directorySize (root, size);
    EXPECT_EQ (size, 30u);
}
