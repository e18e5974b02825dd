/*
 * Checks TwFile against real files in a scratch folder, comparing its return values with the bytes
 * that a separate read finds on disk. The tests cover open modes, the position after a length
 * change, and removal and renaming. Each test builds on the file state its earlier steps left, so
 * their order matters.
 */
#include "twfile.h"

#include "testsupport.h"

#include <gtest/gtest.h>

using testsupport::TempDir;

TEST (TwFile, OpenModesCreateAppendAndTruncate)
{
    TempDir scratch;
    const std::wstring path = scratch / L"log.txt";
    TwFile file (path);

    EXPECT_FALSE (file.open (TwFile::kRead)); // without the write bit only an existing file opens
    EXPECT_EQ (file.size(), -1);
    // The failed open leaves nothing to write to, which shows as -1 rather than 0.
    EXPECT_EQ (file.write ("x", 1), -1);

    ASSERT_TRUE (file.open (TwFile::kRead | TwFile::kWrite | TwFile::kAppend));
    EXPECT_EQ (file.write ("hello", 5), 5);
    file.close();
    ASSERT_TRUE (file.open (TwFile::kRead | TwFile::kWrite | TwFile::kAppend));
    EXPECT_EQ (file.write (" world", 6), 6);
    file.close();
    EXPECT_EQ (testsupport::readFile (path), "hello world");
    // The size is also available after close(): 5 + 6 bytes.
    EXPECT_EQ (file.size(), 11);

    ASSERT_TRUE (file.open (TwFile::kRead | TwFile::kWrite | TwFile::kTruncate));
    EXPECT_EQ (file.size(), 0);
    EXPECT_EQ (file.write ("new", 3), 3);
    file.close();
    EXPECT_EQ (testsupport::readFile (path), "new");

    TwFile unnamed (L"");
    EXPECT_FALSE (unnamed.open (TwFile::kWrite));
}

TEST (TwFile, SetLengthKeepsThePositionWithinTheFile)
{
    TempDir scratch;
    const std::wstring path = scratch / L"data.bin";
    TwFile file (path);
    ASSERT_TRUE (file.open (TwFile::kRead | TwFile::kWrite));
    ASSERT_EQ (file.write ("0123456789", 10), 10);

    // Shrinking below the position moves the position to the new end.
    ASSERT_TRUE (file.setLength (4));
    EXPECT_EQ (file.size(), 4);
    ASSERT_EQ (file.write ("ab", 2), 2);
    // Read while the file is still open, so the write must already be visible to other handles.
    EXPECT_EQ (testsupport::readFile (path), "0123ab");

    // Growing keeps the position.
    ASSERT_TRUE (file.setLength (8));
    ASSERT_EQ (file.write ("c", 1), 1);
    file.close();
    // The position was 6, so "c" lands there and byte 7 stays zero from growing. The explicit
    // length keeps that zero in the expected string.
    EXPECT_EQ (testsupport::readFile (path), std::string ("0123abc\0", 8));
}

TEST (TwFile, RemoveAndRename)
{
    TempDir scratch;
    ASSERT_TRUE (testsupport::writeFile (scratch / L"a", "A"));
    EXPECT_TRUE (TwFile::rename (scratch / L"a", scratch / L"b"));
    EXPECT_EQ (testsupport::readFile (scratch / L"b"), "A");
    EXPECT_TRUE (TwFile::remove (scratch / L"b"));
    // The name is gone by now, so removing and renaming must both report failure.
    EXPECT_FALSE (TwFile::remove (scratch / L"b"));
    EXPECT_FALSE (TwFile::rename (scratch / L"b", scratch / L"c"));
}
