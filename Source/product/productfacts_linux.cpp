#include "productfacts.h"

#include "twpath.h"

// The payload built for Linux names its programs in lower case, without a suffix.
const wchar_t* const product::kBrowserExecutableName = L"tarnwickbrowser";
const wchar_t* const product::kExecutableSuffix = kTwExecutableSuffix; // the foundation library's
