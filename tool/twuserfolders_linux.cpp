/*
 * Works out folder paths from environment variables, read afresh on each call. The config and data
 * lookups fall back to a path below the home folder, which itself falls back to the password
 * database. An empty string passes through as "unknown".
 */
#include "twuserfolders.h"

#include "twstring.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace
{
std::wstring absoluteVariable (const char* name)
{
    const char* value = std::getenv (name);
    // A relative value counts as unset, so callers use their fallback.
    if (value == nullptr || value[0] != '/')
        return {};
    std::wstring path = utf8ToWide (value);
    // "/srv/x//" becomes "/srv/x", while a lone "/" is kept.
    while (path.size() > 1 && path.back() == L'/')
        path.pop_back();
    return path;
}

std::wstring belowHome (const wchar_t* relative)
{
    const std::wstring home = twHomeFolder();
    return home.empty() ? std::wstring() : home + relative;
}
} // namespace

std::wstring twHomeFolder()
{
    if (std::wstring home = absoluteVariable ("HOME"); ! home.empty())
        return home;
    if (const passwd* user = getpwuid (getuid()); user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/')
        return utf8ToWide (user->pw_dir);
    return {};
}

std::wstring twConfigHome()
{
    std::wstring path = absoluteVariable ("XDG_CONFIG_HOME");
    return path.empty() ? belowHome (L"/.config") : path;
}

std::wstring twDataHome()
{
    std::wstring path = absoluteVariable ("XDG_DATA_HOME");
    return path.empty() ? belowHome (L"/.local/share") : path;
}

std::wstring twSystemFolder (const std::wstring& path)
{
    std::wstring root = absoluteVariable ("TW_SYSTEM_ROOT");
    // Without this, "/" and "/opt" would join to "//opt".
    if (root == L"/")
        root.clear();
    return root + path;
}
