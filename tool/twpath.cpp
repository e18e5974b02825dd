#include "twpath.h"

std::wstring userDataPath()
{
    std::wstring path = localAppDataPath();
    path += kTwPathSeparator;
    path += L"Brannock";
    path += kTwPathSeparator;
    path += L"Pluvex";
    return path;
}
