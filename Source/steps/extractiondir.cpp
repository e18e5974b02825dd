#include "extractiondir.h"

#include "shellfolders.h"
#include "twpath.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

std::wstring createExtractDir (const std::wstring& productWord)
{
    const int32_t seconds = static_cast<int32_t> (std::time (nullptr));
    std::srand (static_cast<unsigned> (seconds));
    const int number = std::rand() % 65535;

    wchar_t leaf[64];
    std::swprintf (leaf, 64, L"Install%d0x%04x", seconds, number);
    const std::wstring path = joinPath (tempFolderPath() + L"Install-" + productWord, leaf);
    ensureDirectory (path);
    return path;
}
