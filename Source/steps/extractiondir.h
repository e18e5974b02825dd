#pragma once

#include <string>

// Makes the folder the payload is unpacked into: the temporary folder + "Install-" + the product
// word + the separator + "Install" + the seconds since 1970 + "0x" + four hexadecimal digits.
// Returns its path (also when it could not be made: the extraction then fails on its first entry).
std::wstring createExtractDir (const std::wstring& productWord);

// True for a folder name createExtractDir makes: "Install" + a whole number + "0x" + four
// hexadecimal digits.
bool isExtractDirName (const std::wstring& name);

// Deletes the extraction folders earlier runs left in the temporary folder (a run killed before
// its shutdown). Only folders named as createExtractDir names them are touched; the caller makes
// sure no other run of the installer uses them.
void removeEarlierExtractDirs (const std::wstring& productWord);
