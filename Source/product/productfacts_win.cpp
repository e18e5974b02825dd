/*
 * Supplies the Windows names; the browser's already includes its suffix.
 */
#include "productfacts.h"

const wchar_t* const product::kBrowserExecutableName = L"TarnwickBrowser.exe";
const wchar_t* const product::kExecutableSuffix = L".exe";
