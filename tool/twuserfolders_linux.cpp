/*
 * Works out folder paths from environment variables, the password database and the desktop account
 * facts. The account decides the source: Nobody gives an empty path, Other gives that user's home
 * with fixed defaults below it, and otherwise this process's own environment is read. Path
 * variables pass through absoluteVariable(), so a relative value counts as unset everywhere.
 */
#include "twuserfolders.h"

#include "twdesktopaccount.h"
#include "twstring.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace
{
std::wstring absoluteVariable (const char* name)
{
    const char* value = std::getenv (name);
    if (value == nullptr || value[0] != '/')
        return {};
    std::wstring path = utf8ToWide (value);
    // Callers append parts that start with a slash, so "/home/a//" becomes "/home/a"; a lone "/"
    // is kept.
    while (path.size() > 1 && path.back() == L'/')
        path.pop_back();
    return path;
}

std::wstring ownHome()
{
    if (std::wstring home = absoluteVariable ("HOME"); ! home.empty())
        return home;
    if (const passwd* user = getpwuid (getuid()); user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/')
        return utf8ToWide (user->pw_dir);
    return {};
}

// A folder of the desktop user's: the variable's (the process's own environment) or the default
// below the home. For another user, the environment is root's: the user's home and the defaults.
std::wstring desktopUserFolder (const char* variable, const wchar_t* belowHome)
{
    const TwDesktopAccountFacts& facts = twDesktopAccountFacts();
    if (facts.account == TwDesktopAccount::Nobody)
        return {};
    if (facts.account == TwDesktopAccount::Other)
        return facts.home + belowHome;
    std::wstring path = absoluteVariable (variable);
    if (path.empty())
    {
        const std::wstring home = ownHome();
        return home.empty() ? std::wstring() : home + belowHome;
    }
    return path;
}
} // namespace

std::wstring twHomeFolder()
{
    const TwDesktopAccountFacts& facts = twDesktopAccountFacts();
    if (facts.account == TwDesktopAccount::Nobody)
        return {};
    return facts.account == TwDesktopAccount::Other ? facts.home : ownHome();
}

std::wstring twConfigHome()
{
    return desktopUserFolder ("XDG_CONFIG_HOME", L"/.config");
}

std::wstring twDataHome()
{
    return desktopUserFolder ("XDG_DATA_HOME", L"/.local/share");
}

// Does not consult the desktop account, so a root process gets root's own folder even when it runs
// for another user.
std::wstring twOwnDataHome()
{
    std::wstring path = absoluteVariable ("XDG_DATA_HOME");
    if (path.empty())
    {
        const std::wstring home = ownHome();
        return home.empty() ? std::wstring() : home + L"/.local/share";
    }
    return path;
}

long twInvokingUserId (const char** variable)
{
    for (const char* name : { "PKEXEC_UID", "SUDO_UID" })
    {
        const char* value = std::getenv (name);
        char* end = nullptr;
        if (value == nullptr || *value == '\0')
            continue;
        const long uid = std::strtol (value, &end, 10);
        // The whole text must be a number: "1000" is taken, while "1000x" leaves end at the "x"
        // and the next variable is tried.
        if (*end == '\0' && uid >= 0)
        {
            if (variable != nullptr)
                *variable = name;
            return uid;
        }
    }
    return -1;
}

std::wstring twSystemFolder (const std::wstring& path)
{
    std::wstring root = absoluteVariable ("TW_SYSTEM_ROOT");
    // With a root of "/", "/opt" would become "//opt"; "/tmp/stage" gives "/tmp/stage/opt".
    if (root == L"/")
        root.clear();
    return root + path;
}
