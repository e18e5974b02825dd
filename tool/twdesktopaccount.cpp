#include "twdesktopaccount.h"

const TwDesktopAccountFacts& twDesktopAccountFacts()
{
    static const TwDesktopAccountFacts facts = [] {
        TwDesktopAccountFacts found;
        twFindDesktopAccount (found);
        return found;
    }();
    return facts;
}

std::wstring twDesktopAccountDescription()
{
    const TwDesktopAccountFacts& facts = twDesktopAccountFacts();
    switch (facts.account)
    {
        case TwDesktopAccount::Own: return facts.fallback ? L"per-user records for this process's own user: " + facts.reason : std::wstring();
        case TwDesktopAccount::Other:
            return L"per-user records for the desktop's user " + facts.name + L", not the elevated account (" + facts.reason + L")";
        case TwDesktopAccount::Nobody: break;
    }
    return L"no per-user records: " + facts.reason;
}
