#include "privatefolder.h"

#include "filesystem.h"
#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::TempDir;
using Outcome = PrivateFolder::Outcome;

namespace
{
size_t entriesIn (const std::wstring& folder)
{
    size_t count = 0;
    // Each comparison adds 1 or 0, so the folder's entries for itself and its parent do not count
    // if they are listed.
    listDirectory (folder, L"*", [&] (const std::wstring& name, bool) { count += name != L"." && name != L".."; });
    return count;
}

std::unique_ptr<PrivateFolder> makeIn (const TempDir& base, const std::wstring& leaf, Outcome& outcome)
{
    uint32_t error = 0;
    return PrivateFolder::make (base.path(), L"Install-Tarnwick", leaf, outcome, error);
}
} // namespace

TEST (PrivateFolderLinux, OnlyItsOwnerMayEnterIt)
{
    TempDir base;
    Outcome outcome = Outcome::Failed;
    auto folder = makeIn (base, L"Install10x00ab", outcome);
    ASSERT_NE (folder, nullptr);
    struct stat status
    {};
    ASSERT_EQ (stat (toUtf8 (folder->path()).c_str(), &status), 0);
    EXPECT_EQ (status.st_mode & 07777, 0700u);
    EXPECT_EQ (status.st_uid, geteuid());
}

TEST (PrivateFolderLinux, ALinkAtTheNameIsTakenAndNothingIsWrittenThrough)
{
    // A link at the name, to a folder of the planter's: refused as taken, nothing written there.
    TempDir base;
    TempDir elsewhere;
    ASSERT_EQ (chmod (toUtf8 (elsewhere.path()).c_str(), 0755), 0);
    ASSERT_EQ (ensureDirectory (base / L"Install-Tarnwick"), 0);
    ASSERT_EQ (symlink (toUtf8 (elsewhere.path()).c_str(), toUtf8 (testsupport::join (base / L"Install-Tarnwick", L"link")).c_str()), 0);
    Outcome outcome = Outcome::Made;
    EXPECT_EQ (makeIn (base, L"link", outcome), nullptr);
    EXPECT_EQ (outcome, Outcome::NameTaken);
    struct stat status
    {};
    ASSERT_EQ (stat (toUtf8 (elsewhere.path()).c_str(), &status), 0);
    EXPECT_NE (status.st_mode & 07777, 0700u) << "the link's target was not made private";
    EXPECT_EQ (entriesIn (elsewhere.path()), 0u);
}

TEST (PrivateFolderLinux, AFolderOnTheWayThatOthersControlIsRefused)
{
    TempDir elsewhere;
    struct Case
    {
        const char* what;
        std::function<bool (const std::string& middle)> plant;
    };
    const Case cases[] = {
        { "a link in the folder's place",
          [&] (const std::string& middle) { return symlink (toUtf8 (elsewhere.path()).c_str(), middle.c_str()) == 0; } },
        { "a folder others may write to",
          [] (const std::string& middle) { return mkdir (middle.c_str(), 0777) == 0 && chmod (middle.c_str(), 0777) == 0; } },
    };
    for (const Case& c : cases)
    {
        TempDir base;
        ASSERT_TRUE (c.plant (toUtf8 (base / L"Install-Tarnwick"))) << c.what;
        Outcome outcome = Outcome::Made;
        EXPECT_EQ (makeIn (base, L"Install10x00ab", outcome), nullptr) << c.what;
        EXPECT_EQ (outcome, Outcome::Refused) << c.what;
    }
    EXPECT_EQ (entriesIn (elsewhere.path()), 0u) << "nothing was made through the link";
}

TEST (PrivateFolderLinux, AFolderOnTheWayThatAnotherAccountOwnsIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: only root can give a folder to another account";
    TempDir base;
    const std::string middle = toUtf8 (base / L"Install-Tarnwick");
    // Others cannot write to a folder of mode 0755, so the refusal can only come from its owner.
    ASSERT_EQ (mkdir (middle.c_str(), 0755), 0);
    ASSERT_EQ (chown (middle.c_str(), 65534, 65534), 0);
    Outcome outcome = Outcome::Made;
    EXPECT_EQ (makeIn (base, L"Install10x00ab", outcome), nullptr);
    EXPECT_EQ (outcome, Outcome::Refused);
}
