/*
 * Builds executable names and paths from the product facts, adding the platform's suffix in one
 * place.
 */
#include "finishinginputs.h"

#include "productfacts.h"
#include "twpath.h"

std::wstring executableFileName (const wchar_t* baseName)
{
    return std::wstring (baseName) + product::kExecutableSuffix;
}

std::wstring productExecutablePath (const std::wstring& installPath)
{
    return joinPath (installPath, executableFileName (product::kProductExecutable));
}
