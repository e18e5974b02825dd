#include "productfacts.h"

#include "twpath.h"

const wchar_t* const product::kBrowserExecutableName = L"TarnwickBrowser.exe";
const wchar_t* const product::kExecutableSuffix = kTwExecutableSuffix; // the foundation library's
