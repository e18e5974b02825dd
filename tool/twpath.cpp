/*
 * Builds and splits paths around kTwPathSeparator, working on the text alone; the platform's own
 * lookups supply the executable's path and the data folder.
 */
#include "twpath.h"

#include <algorithm>

std::wstring joinPath (const std::wstring& folder, const std::wstring& name)
{
    // The separator is added unconditionally, so a folder that already ends in one gets two.
    std::wstring path;
    path.reserve (folder.size() + 1 + name.size());
    path += folder;
    path += kTwPathSeparator;
    path += name;
    return path;
}

std::wstring withNativeSeparators (std::wstring path)
{
    const wchar_t foreign = kTwPathSeparator == L'\\' ? L'/' : L'\\';
    std::replace (path.begin(), path.end(), foreign, kTwPathSeparator);
    return path;
}

std::wstring moduleFileName()
{
    const std::wstring path = moduleFilePath();
    // "/opt/app/setup" gives "setup"; a path without a separator is returned whole.
    const size_t separator = path.rfind (kTwPathSeparator);
    return separator == std::wstring::npos ? path : path.substr (separator + 1);
}

std::vector<std::wstring> userDataFolderNames()
{
    return { L"Brannock", L"Pluvex" };
}

std::wstring userDataPath()
{
    std::wstring path = localAppDataPath();
    for (const std::wstring& name : userDataFolderNames())
        path = joinPath (path, name);
    return path;
}
