#include "spillfile.h"

#include "filesystem.h"
#include "memoryregion.h"
#include "testsupport.h"
#include "twstring.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using testsupport::TempDir;

namespace
{
std::vector<std::wstring> namesIn (const std::wstring& folder)
{
    std::vector<std::wstring> names;
    listDirectory (folder, L"*", [&] (const std::wstring& name, bool) {
        if (name != L"." && name != L"..")
            names.push_back (name);
    });
    return names;
}
} // namespace

TEST (SpillFile, KeepsWhatIsAppendedInOrderAndLeavesNothingBehind)
{
    TempDir folder;
    std::string expected;
    {
        const std::unique_ptr<SpillFile> spill = SpillFile::create (folder.path());
        ASSERT_TRUE (spill);
        // Stretches of uneven sizes, one larger than a few pages.
        for (const size_t size : { size_t (1), size_t (4095), size_t (3 << 20), size_t (7) })
        {
            const std::string part (size, static_cast<char> ('a' + expected.size() % 26));
            ASSERT_TRUE (spill->append (part.data(), part.size()));
            expected += part;
        }
        EXPECT_EQ (spill->size(), expected.size());
        const uint8_t* const bytes = spill->map();
        ASSERT_NE (bytes, nullptr);
        EXPECT_TRUE (std::string (reinterpret_cast<const char*> (bytes), expected.size()) == expected);
        // Pages given back come again from the file.
        releaseFileBackedPages (bytes, expected.size());
        EXPECT_TRUE (std::string (reinterpret_cast<const char*> (bytes), expected.size()) == expected);
        EXPECT_FALSE (spill->append ("late", 4)) << "nothing is added once mapped";
        // No name another process could open it by (Linux), or one it cannot open (Windows).
        for (const std::wstring& name : namesIn (folder.path()))
            EXPECT_TRUE (testsupport::readFile (folder / name).empty()) << toUtf8 (name);
    }
    EXPECT_TRUE (namesIn (folder.path()).empty());

    EXPECT_FALSE (SpillFile::create (folder / L"missing"));
}
