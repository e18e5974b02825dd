#include "privatefolder.h"

#include "privatefolder_win.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

#include <sddl.h>

using testsupport::TempDir;
using Outcome = PrivateFolder::Outcome;

namespace
{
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
        writers.push_back (IsWellKnownSid (sid, WinLocalSystemSid)             ? WinLocalSystemSid
                           : IsWellKnownSid (sid, WinBuiltinAdministratorsSid) ? WinBuiltinAdministratorsSid
                                                                               : WinNullSid);
    }
    LocalFree (descriptor);
    return writers;
}
} // namespace

TEST (PrivateFolderWindows, OnlyTheSystemAndAdministratorsWriteAndTheFolderStaysWhereItIs)
{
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
    TempDir base;
    Outcome outcome = Outcome::Failed;
    uint32_t error = 0;
    auto folder = PrivateFolder::make (base.path(), L"Install-Tarnwick", L"Install10x00ab", outcome, error);
    ASSERT_NE (folder, nullptr);
    EXPECT_FALSE (MoveFileW (folder->path().c_str(), (base / L"moved").c_str()));
    const std::wstring path = folder->path();
    folder.reset();
    EXPECT_TRUE (MoveFileW (path.c_str(), (base / L"moved").c_str())) << "let go, it is an ordinary folder";
}
