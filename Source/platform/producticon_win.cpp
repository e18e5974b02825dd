/*
 * Returns the executable's path unchanged as the icon, so the install step only reports success.
 */
#include "producticon.h"

bool installProductIcon()
{
    return true;
}

std::wstring productIconFor (const std::wstring& executablePath)
{
    return executablePath;
}
