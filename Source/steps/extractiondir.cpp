#include "extractiondir.h"

#include "filesystem.h"
#include "shellfolders.h"
#include "twpath.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwctype>
#include <vector>

namespace
{
std::wstring extractParent (const std::wstring& productWord)
{
    return tempFolderPath() + L"Install-" + productWord;
}
} // namespace

std::wstring createExtractDir (const std::wstring& productWord)
{
    const int32_t seconds = static_cast<int32_t> (std::time (nullptr));
    std::srand (static_cast<unsigned> (seconds));
    const int number = std::rand() % 65535;

    wchar_t leaf[64];
    std::swprintf (leaf, 64, L"Install%d0x%04x", seconds, number);
    const std::wstring path = joinPath (extractParent (productWord), leaf);
    ensureDirectory (path);
    return path;
}

bool isExtractDirName (const std::wstring& name)
{
    const std::wstring prefix = L"Install";
    if (name.size() < prefix.size() + 1 + 6 || name.compare (0, prefix.size(), prefix) != 0)
        return false;
    const size_t hex = name.size() - 4;
    if (name.compare (hex - 2, 2, L"0x") != 0)
        return false;
    for (size_t i = hex; i < name.size(); ++i)
        if (! std::iswxdigit (name[i]))
            return false;
    size_t i = prefix.size();
    if (name[i] == L'-')
        ++i;
    if (i >= hex - 2)
        return false;
    for (; i < hex - 2; ++i)
        if (name[i] < L'0' || name[i] > L'9')
            return false;
    return true;
}

void removeEarlierExtractDirs (const std::wstring& productWord)
{
    const std::wstring parent = extractParent (productWord);
    std::vector<std::wstring> earlier;
    listDirectory (parent, L"*", [&] (const std::wstring& name, bool isDirectory) {
        if (isDirectory && isExtractDirName (name))
            earlier.push_back (joinPath (parent, name));
    });
    for (const std::wstring& folder : earlier)
        shellDeletePath (folder);
}
