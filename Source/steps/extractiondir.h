#pragma once

#include <string>

// Makes the folder the payload is unpacked into: the temporary folder + "Install-" + the product
// word + the separator + "Install" + the seconds since 1970 + "0x" + four hexadecimal digits.
// Returns its path (also when it could not be made: the extraction then fails on its first entry).
std::wstring createExtractDir (const std::wstring& productWord);
