#include "twdesktopaccount.h"

#include <cstdlib>
#include <string>

// The test programs run as root for no user (Linux) or as Wine's only user: they take that account
// as the desktop's, as a user's own run would. TW_TEST_DESKTOP_ACCOUNT=other takes the desktop
// shell's user (Windows) as another account than the process's: the path an elevation by another
// account takes, which Wine's single account never shows otherwise; TW_TEST_DESKTOP_ACCOUNT=nobody
// takes no user at all, as a run as the system account or as root for nobody does.
extern "C" void __real_twFindDesktopAccount (TwDesktopAccountFacts& facts);
extern "C" void __wrap_twFindDesktopAccount (TwDesktopAccountFacts& facts)
{
    __real_twFindDesktopAccount (facts);
    if (facts.account == TwDesktopAccount::Nobody)
    {
        facts.account = TwDesktopAccount::Own;
        facts.reason = L"a test program, as its own account";
    }
    const char* forced = std::getenv ("TW_TEST_DESKTOP_ACCOUNT");
    if (forced != nullptr && std::string (forced) == "other" && facts.token != nullptr)
    {
        facts.account = TwDesktopAccount::Other;
        facts.reason = L"a test program taking the shell's user as another account";
    }
    if (forced != nullptr && std::string (forced) == "nobody")
    {
        facts.account = TwDesktopAccount::Nobody;
        facts.reason = L"a test program run as for no user (the system account, root for nobody)";
    }
}
