/*
 * Turns a directory the user typed or an earlier installation recorded into the one to install to.
 * The check makes the typed folder, measures the space there, completes the path and makes the
 * rest. Folders made on the way stay when a later test turns the path down.
 */
#include "installdircheck.h"

#include "installtree.h"

#include "filesystem.h"
#include "shellfolders.h"
#include "twpath.h"
#include "twstring.h"

namespace
{
bool endsWith (const std::wstring& text, const std::wstring& tail)
{
    return text.size() >= tail.size() && text.compare (text.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

std::wstring completeInstallDir (std::wstring path, const std::wstring& company, const std::wstring& product)
{
    const wchar_t separator = kTwPathSeparator;
    path = withNativeSeparators (path);

    // "\\" becomes "\", resuming two characters after the pair: three in a row become two.
    const std::wstring pair (2, separator);
    for (size_t found = path.find (pair); found != std::wstring::npos; found = path.find (pair, found + 2))
        path.replace (found, 2, 1, separator);

    // A root loses its separator too and gets it back below: "C:\" becomes "C:", then
    // "C:\Acme\Suite" for company Acme and product Suite.
    if (! path.empty() && path.back() == separator)
        path.pop_back();

    const std::wstring normalised = path;
    // Lower case serves the comparison only, so the user's spelling is kept: "D:\acme" gives
    // "D:\acme\Suite".
    const std::wstring lower = toLowerAscii (path);
    const std::wstring lowerCompany = toLowerAscii (company);
    const std::wstring lowerProduct = toLowerAscii (product);

    if (endsWith (lower, lowerCompany))
        return normalised + separator + product;
    if (endsWith (lower, lowerCompany + separator + lowerProduct))
        return normalised;
    return normalised + separator + company + separator + product;
}

// The folders are made as the deployment makes them (each through the one above, outside the
// system's programs folders with the programs folder's rights): the check makes them first.
InstallDirCheck checkInstallDir (std::wstring path, const std::wstring& company, const std::wstring& product, std::wstring& installPath)
{
    makeInstallFolder (path);

    // Starts at zero, so a query that fails for another reason and leaves it untouched ends in
    // NoSpace, not in Accepted.
    uint64_t freeBytes = 0;
    const FreeSpaceError error = freeSpaceForCaller (path, freeBytes);
    if (error == FreeSpaceError::PathNotFound || error == FreeSpaceError::InvalidName)
        return InstallDirCheck::Invalid;
    if (freeBytes < kRequiredFreeBytes)
        return InstallDirCheck::NoSpace;

    path = completeInstallDir (path, company, product);
    makeInstallFolder (path);

    if (! pathExists (path))
        return InstallDirCheck::Invalid;
    installPath = path;
    return InstallDirCheck::Accepted;
}

std::wstring chooseInstallDir (const std::wstring& registeredPath, const std::wstring& company, const std::wstring& product)
{
    if (! registeredPath.empty())
        return registeredPath;
    return joinPath (joinPath (programFilesPath(), company), product);
}
