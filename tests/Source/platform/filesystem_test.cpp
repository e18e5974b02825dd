#include "filesystem.h"

#include "testsupport.h"

#include <gtest/gtest.h>

using testsupport::TempDir;

TEST (FileSystem, AFolderThatCannotBeMadeLeavesItsOwnErrorCode)
{
    TempDir scratch;
    ASSERT_TRUE (testsupport::writeFile (scratch / L"file", "in the way"));

    // An earlier failure leaves its code ("not found")...
    EXPECT_FALSE (deletePlainFile (scratch / L"missing"));
    const uint32_t earlier = lastErrorCode();
    ASSERT_NE (earlier, 0u);

    // ... which a refused folder must replace with its own, the code it returns.
    const int result = createDirectoryTree (testsupport::join (scratch / L"file", L"below"));
    EXPECT_NE (result, 0);
    EXPECT_EQ (lastErrorCode(), static_cast<uint32_t> (result));
    EXPECT_NE (lastErrorCode(), earlier);
}
