/*
 * Checks the rules of PrivateFolder::make that hold on every platform: it creates the folder
 * together with the missing one above it, and it never takes over a name that exists, be it a
 * folder or a file. Failure shows as a null pointer, with the reason in the outcome. The random
 * bytes are checked here too.
 */
#include "privatefolder.h"

#include "filesystem.h"
#include "testsupport.h"
#include "twpath.h"

#include <gtest/gtest.h>

using testsupport::TempDir;
using Outcome = PrivateFolder::Outcome;

namespace
{
std::unique_ptr<PrivateFolder> makeIn (const TempDir& base, const std::wstring& leaf, Outcome& outcome)
{
    uint32_t error = 0;
    return PrivateFolder::make (base.path(), L"Install-Tarnwick", leaf, outcome, error);
}
} // namespace

TEST (PrivateFolder, IsMadeWhereAsked)
{
    TempDir base;
    Outcome outcome = Outcome::Failed;
    auto folder = makeIn (base, L"Install10x00000000000000ab", outcome);
    ASSERT_NE (folder, nullptr);
    EXPECT_EQ (outcome, Outcome::Made);
    EXPECT_EQ (folder->path(), testsupport::join (base / L"Install-Tarnwick", L"Install10x00000000000000ab"));
    EXPECT_TRUE (testsupport::writeFile (testsupport::join (folder->path(), L"entry.bin"), "unpacked"));
}

TEST (PrivateFolder, ANameThatExistsIsNeverUsedAndAFileOnTheWayRefusesIt)
{
    TempDir base;
    // An ordinary folder of the test's own in between is accepted, so the refusals below concern
    // the last name only.
    ASSERT_EQ (ensureDirectory (base / L"Install-Tarnwick"), 0);
    ASSERT_EQ (ensureDirectory (testsupport::join (base / L"Install-Tarnwick", L"planted")), 0);
    ASSERT_TRUE (testsupport::writeFile (testsupport::join (base / L"Install-Tarnwick", L"file"), "a file"));

    Outcome outcome = Outcome::Made;
    EXPECT_EQ (makeIn (base, L"planted", outcome), nullptr);
    EXPECT_EQ (outcome, Outcome::NameTaken);
    EXPECT_EQ (makeIn (base, L"file", outcome), nullptr);
    EXPECT_EQ (outcome, Outcome::NameTaken);

    // A file in the place of the folder between.
    TempDir other;
    ASSERT_TRUE (testsupport::writeFile (other / L"Install-Tarnwick", "x"));
    EXPECT_EQ (makeIn (other, L"Install10x00ab", outcome), nullptr);
    // Which failure it is stays open here; it must only not pass for a taken name, which another
    // name could get round.
    EXPECT_NE (outcome, Outcome::Made);
    EXPECT_NE (outcome, Outcome::NameTaken);
}

TEST (PrivateFolder, RandomBytesDiffer)
{
    uint64_t first = 0;
    uint64_t second = 0;
    ASSERT_TRUE (secureRandomBytes (&first, sizeof (first)));
    ASSERT_TRUE (secureRandomBytes (&second, sizeof (second)));
    // Two random 64-bit values are equal by chance once in 2^64 runs.
    EXPECT_NE (first, second);
}
