#pragma once

#include <string>

// What only the Windows side of PrivateFolder has, for its tests.

// The security descriptor (in the system's text form) a private folder is made with, by an
// elevated process or by one that is not.
std::wstring privateFolderSecurity (bool elevated);
