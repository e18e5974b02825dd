#include "twdesktopaccount.h"

#include "twstring.h"
#include "twuserfolders.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" void twFindDesktopAccount (TwDesktopAccountFacts& facts)
{
    facts.uid = static_cast<uint32_t> (geteuid());
    facts.gid = static_cast<uint32_t> (getegid());
    if (geteuid() != 0)
    {
        facts.account = TwDesktopAccount::Own;
        facts.reason = L"not run as root";
        return;
    }

    // The user sudo or pkexec ran this for, as the product is started for.
    const char* named = nullptr;
    const long uid = twInvokingUserId (&named);
    facts.account = TwDesktopAccount::Nobody;
    if (uid <= 0)
    {
        facts.reason = L"run as root for no user (neither sudo nor pkexec names one)";
        return;
    }
    const struct passwd* user = getpwuid (static_cast<uid_t> (uid));
    if (user == nullptr || user->pw_dir == nullptr || user->pw_dir[0] != '/')
    {
        facts.reason = L"run as root for user " + toDecimalString (static_cast<int32_t> (uid)) + L", who has no home in the password database";
        return;
    }
    const char* group = std::getenv ("SUDO_GID");
    char* end = nullptr;
    const long sudoGroup = group != nullptr && *group != '\0' && std::string (named) == "SUDO_UID" ? std::strtol (group, &end, 10) : -1;
    facts.account = TwDesktopAccount::Other;
    facts.uid = static_cast<uint32_t> (uid);
    facts.gid = sudoGroup >= 0 && end != nullptr && *end == '\0' ? static_cast<uint32_t> (sudoGroup) : static_cast<uint32_t> (user->pw_gid);
    facts.home = utf8ToWide (user->pw_dir);
    while (facts.home.size() > 1 && facts.home.back() == L'/')
        facts.home.pop_back();
    facts.name = utf8ToWide (user->pw_name);
    facts.reason = L"run as root for the user " + utf8ToWide (named);
}

// The file-system ids are the thread's own (the raw calls; the C library's set*id calls would
// change every thread): what the thread makes is the user's, and the kernel checks its access as
// the user's, without the administrator's overrides.
TwAsDesktopUser::TwAsDesktopUser()
{
    const TwDesktopAccountFacts& facts = twDesktopAccountFacts();
    if (facts.account != TwDesktopAccount::Other)
        return;
    saved_[1] = syscall (SYS_setfsgid, facts.gid);
    saved_[0] = syscall (SYS_setfsuid, facts.uid);
    acting_ = true;
}

TwAsDesktopUser::~TwAsDesktopUser()
{
    if (! acting_)
        return;
    syscall (SYS_setfsuid, static_cast<uid_t> (saved_[0]));
    syscall (SYS_setfsgid, static_cast<gid_t> (saved_[1]));
}
