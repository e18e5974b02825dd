#include "privatefolder.h"

#include "filesystem.h"
#include "testsupport.h"
#include "twstring.h"
#include "twpath.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using testsupport::TempDir;
using Outcome = PrivateFolder::Outcome;

namespace
{
size_t entriesIn (const std::wstring& folder)
{
    size_t count = 0;
    listDirectory (folder, L"*", [&] (const std::wstring& name, bool) { count += name != L"." && name != L".."; });
    return count;
}

std::unique_ptr<PrivateFolder> makeIn (const TempDir& base, const std::wstring& leaf, Outcome& outcome)
{
    uint32_t error = 0;
    return PrivateFolder::make (base.path(), L"Install-Tarnwick", leaf, outcome, error);
}

#ifdef _WIN32
// The holders of the rights a security descriptor grants that let them change what is inside.
std::vector<WELL_KNOWN_SID_TYPE> writersIn (const std::wstring& sddl, bool& isProtected, bool& ownedByAdministrators)
{
    std::vector<WELL_KNOWN_SID_TYPE> writers;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (! ConvertStringSecurityDescriptorToSecurityDescriptorW (sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return writers;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl (descriptor, &control, &revision);
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ownedByAdministrators = GetSecurityDescriptorOwner (descriptor, &owner, &defaulted) && owner != nullptr
                            && IsWellKnownSid (owner, WinBuiltinAdministratorsSid);
    BOOL present = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl (descriptor, &present, &dacl, &defaulted);
    const DWORD writing = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC
                          | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
    for (DWORD i = 0; present && dacl != nullptr && i < dacl->AceCount; ++i)
    {
        ACE_HEADER* header = nullptr;
        if (! GetAce (dacl, i, reinterpret_cast<void**> (&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        auto* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*> (header);
        if ((ace->Mask & writing) == 0)
            continue;
        PSID sid = &ace->SidStart;
        writers.push_back (IsWellKnownSid (sid, WinLocalSystemSid)            ? WinLocalSystemSid
                           : IsWellKnownSid (sid, WinBuiltinAdministratorsSid) ? WinBuiltinAdministratorsSid
                                                                               : WinNullSid);
    }
    LocalFree (descriptor);
    return writers;
}
#endif
} // namespace

TEST (PrivateFolder, IsMadeForTheProcessAlone)
{
    TempDir base;
    Outcome outcome = Outcome::Failed;
    auto folder = makeIn (base, L"Install10x00000000000000ab", outcome);
    ASSERT_NE (folder, nullptr);
    EXPECT_EQ (outcome, Outcome::Made);
    EXPECT_EQ (folder->path(), testsupport::join (base / L"Install-Tarnwick", L"Install10x00000000000000ab"));
    EXPECT_TRUE (testsupport::writeFile (testsupport::join (folder->path(), L"entry.bin"), "unpacked"));

#ifdef _WIN32
    // What the elevated installer makes it with (Wine keeps no rights list on its files to read
    // back): only the system and administrators write, nothing is passed down from the temporary
    // folder, and administrators own it.
    bool isProtected = false;
    bool ownedByAdministrators = false;
    const auto writers = writersIn (privateFolderSecurity (true), isProtected, ownedByAdministrators);
    EXPECT_TRUE (isProtected);
    EXPECT_TRUE (ownedByAdministrators);
    EXPECT_EQ (writers, (std::vector<WELL_KNOWN_SID_TYPE> { WinLocalSystemSid, WinBuiltinAdministratorsSid }));

    // Held, it cannot be moved away. (Windows also refuses to move the folders above it; Wine does
    // not.)
    EXPECT_FALSE (MoveFileW (folder->path().c_str(), (base / L"moved").c_str()));
    const std::wstring path = folder->path();
    folder.reset();
    EXPECT_TRUE (MoveFileW (path.c_str(), (base / L"moved").c_str())) << "let go, it is an ordinary folder";
#else
    struct stat status {};
    ASSERT_EQ (stat (toUtf8 (folder->path()).c_str(), &status), 0);
    EXPECT_EQ (status.st_mode & 07777, 0700u);
    EXPECT_EQ (status.st_uid, geteuid());
#endif
}

TEST (PrivateFolder, ANameThatExistsIsNeverUsed)
{
    TempDir base;
    TempDir elsewhere;
    ASSERT_EQ (ensureDirectory (base / L"Install-Tarnwick"), 0);
    const std::wstring planted = testsupport::join (base / L"Install-Tarnwick", L"planted");
    ASSERT_EQ (ensureDirectory (planted), 0);
    ASSERT_TRUE (testsupport::writeFile (testsupport::join (base / L"Install-Tarnwick", L"file"), "a file"));

    Outcome outcome = Outcome::Made;
    EXPECT_EQ (makeIn (base, L"planted", outcome), nullptr);
    EXPECT_EQ (outcome, Outcome::NameTaken);
    EXPECT_EQ (makeIn (base, L"file", outcome), nullptr);
    EXPECT_EQ (outcome, Outcome::NameTaken);
#ifndef _WIN32
    // A link at the name, to a folder of the planter's: refused as taken, nothing written there.
    ASSERT_EQ (chmod (toUtf8 (elsewhere.path()).c_str(), 0755), 0);
    ASSERT_EQ (symlink (toUtf8 (elsewhere.path()).c_str(), toUtf8 (testsupport::join (base / L"Install-Tarnwick", L"link")).c_str()), 0);
    EXPECT_EQ (makeIn (base, L"link", outcome), nullptr);
    EXPECT_EQ (outcome, Outcome::NameTaken);
    struct stat status {};
    ASSERT_EQ (stat (toUtf8 (elsewhere.path()).c_str(), &status), 0);
    EXPECT_NE (status.st_mode & 07777, 0700u) << "the link's target was not made private";
#endif
    EXPECT_EQ (entriesIn (elsewhere.path()), 0u);
}

#ifndef _WIN32
TEST (PrivateFolder, AFolderOnTheWayThatOthersControlIsRefused)
{
    TempDir elsewhere;
    struct Case
    {
        const char* what;
        std::function<bool (const std::string& middle)> plant;
    };
    const Case cases[] = {
        { "a link in the folder's place", [&] (const std::string& middle) { return symlink (toUtf8 (elsewhere.path()).c_str(), middle.c_str()) == 0; } },
        { "a folder others may write to", [] (const std::string& middle) { return mkdir (middle.c_str(), 0777) == 0 && chmod (middle.c_str(), 0777) == 0; } },
        { "a file in the folder's place", [] (const std::string& middle) { return testsupport::writeFile (utf8ToWide (middle), "x"); } },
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

    // Another account's folder (only root can make one to try).
    if (geteuid() == 0)
    {
        TempDir base;
        const std::string middle = toUtf8 (base / L"Install-Tarnwick");
        ASSERT_EQ (mkdir (middle.c_str(), 0755), 0);
        ASSERT_EQ (chown (middle.c_str(), 65534, 65534), 0);
        Outcome outcome = Outcome::Made;
        EXPECT_EQ (makeIn (base, L"Install10x00ab", outcome), nullptr);
        EXPECT_EQ (outcome, Outcome::Refused);
    }
}
#endif

TEST (PrivateFolder, RandomBytesDiffer)
{
    uint64_t first = 0;
    uint64_t second = 0;
    ASSERT_TRUE (secureRandomBytes (&first, sizeof (first)));
    ASSERT_TRUE (secureRandomBytes (&second, sizeof (second)));
    EXPECT_NE (first, second);
}
