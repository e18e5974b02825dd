#include "finishinginputs.h"

#include "productfacts.h"
#include "twpath.h"

std::wstring productExecutablePath (const std::wstring& installPath)
{
    return joinPath (installPath, std::wstring (product::kProductExecutable) + product::kExecutableSuffix);
}
