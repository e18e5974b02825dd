#include "filesystem.h"

#include "testsupport.h"
#include "twpath.h"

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

TEST (FileSystem, APathBeyondTheSystemsLimitIsNeverCutToAnotherFilesName)
{
    TempDir scratch;
    // Short folders, then one long enough that the shell's 258th character falls inside it.
    std::wstring deep = scratch.path();
    while (deep.size() < 220)
        deep = testsupport::join (deep, L"segment");
    deep = testsupport::join (deep, std::wstring (60, L'l'));
    while (deep.size() < 300)
        deep = testsupport::join (deep, L"segment");
    const std::wstring file = testsupport::join (deep, L"entry.bin");
    EXPECT_EQ (removeFileSpec (file), deep) << "its own parent, not that of the path cut at the limit";

    // A file under the name of the path cut where the shell's buffer ends (258 characters).
    const std::wstring cut = file.substr (0, 258);
    ASSERT_EQ (createDirectoryTree (removeFileSpec (cut)), 0);
    ASSERT_TRUE (testsupport::writeFile (cut, "another file"));
    const std::wstring moved = scratch / L"moved";
    EXPECT_NE (shellRename (file, moved), 0) << "the deep file does not exist";
    EXPECT_EQ (testsupport::readFile (cut), "another file");
    EXPECT_FALSE (pathExists (moved));
}
