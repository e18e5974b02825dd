/*
 * Turns a proposed folder into the install path. The folder is created and its free space
 * measured, then the path is completed with company and product names, created again in that form
 * and handed to the controller only if it exists. A rejected path leaves the controller's earlier
 * one in place.
 */
#include "installdircheck.h"

#include "fileops.h"
#include "installer.h"
#include "installsettings.h"
#include "twpath.h"

#include <algorithm>

namespace
{
std::wstring lowerAscii (std::wstring text)
{
    for (auto& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t> (c - L'A' + L'a');
    return text;
}

bool endsWith (const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare (text.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

std::wstring completeInstallDir (std::wstring path, const std::wstring& company, const std::wstring& product)
{
    const wchar_t separator = kTwPathSeparator;
    const wchar_t foreign = separator == L'\\' ? L'/' : L'\\';
    std::replace (path.begin(), path.end(), foreign, separator);

    // "\\" becomes "\", resuming two characters after the pair: three in a row become two.
    const std::wstring pair (2, separator);
    for (size_t found = path.find (pair); found != std::wstring::npos; found = path.find (pair, found + 2))
        path.replace (found, 2, 1, separator);

    // A trailing separator would keep the name comparisons below from matching.
    if (! path.empty() && path.back() == separator)
        path.pop_back();

    const std::wstring normalised = path;
    const std::wstring lower = lowerAscii (path);
    const std::wstring lowerCompany = lowerAscii (company);
    const std::wstring lowerProduct = lowerAscii (product);

    // With company "Co" and product "App", "D:\co" gives "D:\co\App", "D:\Co\app" stays as typed,
    // and "D:\x" gives "D:\x\Co\App".
    if (endsWith (lower, lowerCompany))
        return normalised + separator + product;
    if (endsWith (lower, lowerCompany + separator + lowerProduct))
        return normalised;
    return normalised + separator + company + separator + product;
}

InstallDirCheck checkInstallDir (std::wstring path)
{
    // The result is not tested here: a folder that could not be made shows up as PathNotFound or
    // InvalidName in the space query.
    createDirectoryTree (path);

    uint64_t freeBytes = 0;
    const FreeSpaceError error = freeSpaceForCaller (path, freeBytes);
    if (error == FreeSpaceError::PathNotFound || error == FreeSpaceError::InvalidName)
        return InstallDirCheck::Invalid;
    if (freeBytes < kRequiredFreeBytes)
        return InstallDirCheck::NoSpace;

    path = completeInstallDir (path, InstallSettings::getCompanyName(), InstallSettings::getProductName());
    createDirectoryTree (path);

    if (! pathExists (path))
        return InstallDirCheck::Invalid;
    InstallerApp::instance()->setInstallPath (path);
    return InstallDirCheck::Accepted;
}
