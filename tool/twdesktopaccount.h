#pragma once

#include <cstdint>
#include <string>

// Whose per-user folders, records and log the installer writes: the person at the desktop. The
// installer runs with administrator rights, and the account that holds them need not be the
// desktop's own: a standard user elevates with an administrator's password, Windows 11 runs
// elevated programs as a separate administrator account, sudo and pkexec run them as root on a
// user's behalf. The per-user work then goes to the desktop user's folders and registry, done as
// that user; machine-wide work stays with the process's own account.
enum class TwDesktopAccount
{
    Own,   // the process's account is the desktop's (also the fallback when no desktop is found)
    Other, // the desktop's user is another account
    Nobody // Linux: root for no user (no sudo or pkexec names one): no per-user work at all
};

struct TwDesktopAccountFacts
{
    TwDesktopAccount account = TwDesktopAccount::Own;
    std::wstring name;     // the desktop user's name, for the log
    std::wstring reason;   // why the account was taken, for the log
    bool fallback = false; // Own only because the desktop's user could not be found
    // Linux: the desktop user's ids and home (from the password database).
    uint32_t uid = 0;
    uint32_t gid = 0;
    std::wstring home;
    // Windows: an impersonation token of the desktop shell's user, whenever a shell was found (also
    // when it is the process's own user); kept for the process's life.
    void* token = nullptr;
};

// Finds the desktop's account (the platform files). Test programs may stand in for it, so it is
// reached only through twDesktopAccountFacts.
extern "C" void twFindDesktopAccount (TwDesktopAccountFacts& facts);

// The desktop's account, found once on first use.
const TwDesktopAccountFacts& twDesktopAccountFacts();
inline TwDesktopAccount twDesktopAccount()
{
    return twDesktopAccountFacts().account;
}

// A line for the log saying whose per-user records this run writes, and why; empty when they are
// simply the process's own user's (nothing worth a record).
std::wstring twDesktopAccountDescription();

// While it lives, the calling thread acts as the desktop's user when that is another account:
// files and registry keys it makes are that user's, and its access is checked as that user's
// (Windows: impersonating the shell's token; Linux: the thread's file-system ids). Machine-wide
// work must not be done under it. Nests; nothing happens when the account is the process's own.
class TwAsDesktopUser
{
public:
    TwAsDesktopUser();
    ~TwAsDesktopUser();
    TwAsDesktopUser (const TwAsDesktopUser&) = delete;
    TwAsDesktopUser& operator= (const TwAsDesktopUser&) = delete;

private:
    bool acting_ = false;
    intptr_t saved_[2] = {};
};
