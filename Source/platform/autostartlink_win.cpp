/*
 * Meets the autostart calls with fixed success results and touches nothing.
 */
#include "autostartlink.h"

int writeAutostartLink (const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&)
{
    return 0;
}

int removeAutostartLink()
{
    return 0;
}

bool autostartLinkPresent()
{
    return true;
}
