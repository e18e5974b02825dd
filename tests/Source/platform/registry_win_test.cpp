#include "registry.h"

#include "records.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace
{
// A value read straight from one view of the machine's root, bypassing the helpers.
bool inView (REGSAM view, const std::wstring& key, const std::wstring& name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW (HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS)
        return false;
    const bool found = RegQueryValueExW (opened, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey (opened);
    return found;
}
} // namespace

TEST (RegistryWindows, RecordsLiveInTheThirtyTwoBitView)
{
    testsupport::clearRegistryRecords();
    const std::wstring key = L"Software\\Brannock\\Tarnwick";

    // Written by the helpers: below WOW6432Node, and not in the 64-bit view.
    ASSERT_TRUE (regSetString (RegistryRoot::LocalMachine, key, L"InstallPath", L"C:\\Program Files (x86)\\Brannock\\Tarnwick"));
    EXPECT_TRUE (inView (KEY_WOW64_64KEY, L"Software\\WOW6432Node\\Brannock\\Tarnwick", L"InstallPath"));
    EXPECT_TRUE (inView (KEY_WOW64_32KEY, key, L"InstallPath"));
    EXPECT_FALSE (inView (KEY_WOW64_64KEY, key, L"InstallPath"));

    // Left there by an earlier installation: found.
    HKEY earlier = nullptr;
    ASSERT_EQ (RegCreateKeyExW (HKEY_LOCAL_MACHINE, L"Software\\WOW6432Node\\Brannock\\Tarnwick\\version", 0, nullptr, 0,
                                KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &earlier, nullptr),
               ERROR_SUCCESS);
    const wchar_t version[] = L"1.7.3";
    RegSetValueExW (earlier, L"current", 0, REG_SZ, reinterpret_cast<const BYTE*> (version), sizeof version);
    RegCloseKey (earlier);
    std::wstring read;
    EXPECT_TRUE (regQueryString (RegistryRoot::LocalMachine, key + L"\\version", L"current", read));
    EXPECT_EQ (read, L"1.7.3");
    testsupport::clearRegistryRecords();
}
