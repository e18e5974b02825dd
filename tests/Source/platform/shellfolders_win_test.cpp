// Where the Windows build finds the shell's folders, pinned to the places Windows keeps them for
// the signed-in user (below the profile and the roaming application data the environment names)
// and for every user, so that a folder asked of the shell in the wrong way shows here.
#include "shellfolders.h"

#include "twstring.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <windows.h>

namespace
{
std::wstring environment (const wchar_t* name)
{
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW (name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring (value) : std::wstring();
}

bool samePath (const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal (a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}
} // namespace

TEST (ShellFoldersWin, EachFolderIsWhereWindowsKeepsIt)
{
    const std::wstring profile = environment (L"USERPROFILE");
    const std::wstring roaming = environment (L"APPDATA");
    const std::wstring everyone = environment (L"ProgramData");
    const std::wstring programs32 = environment (L"ProgramFiles(x86)");
    ASSERT_FALSE (profile.empty());
    ASSERT_FALSE (roaming.empty());
    ASSERT_FALSE (everyone.empty());
    ASSERT_FALSE (programs32.empty());

    std::wstring path;
    ASSERT_TRUE (desktopFolder (path));
    EXPECT_TRUE (samePath (path, profile + L"\\Desktop")) << toUtf8 (path);
    ASSERT_TRUE (programsFolder (path));
    EXPECT_TRUE (samePath (path, roaming + L"\\Microsoft\\Windows\\Start Menu\\Programs")) << toUtf8 (path);
    ASSERT_TRUE (commonStartupFolder (path));
    EXPECT_TRUE (samePath (path, everyone + L"\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp")) << toUtf8 (path);
    ASSERT_TRUE (roamingDataFolder (path));
    EXPECT_TRUE (samePath (path, roaming)) << toUtf8 (path);
    EXPECT_TRUE (samePath (programFilesPath(), programs32)) << toUtf8 (programFilesPath());
}
