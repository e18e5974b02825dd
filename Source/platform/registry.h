#pragma once

#include <cstdint>
#include <string>

// The registry helpers of the install steps. Windows: the system registry in its 32-bit view
// (WOW6432Node), where the records of the product's installations have always been kept. Linux: one SQLite database per root (see registry_linux.cpp), with the same key paths,
// value names and value types; key paths and value names compare case-insensitively.
enum class RegistryRoot
{
    CurrentUser,  // HKEY_CURRENT_USER
    LocalMachine, // HKEY_LOCAL_MACHINE
};

// Creates the sub-key (and its missing parents) or opens it, and sets the value as a string.
// True if the value was set.
bool regSetString (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, const std::wstring& text);

// The same for a 32-bit number (REG_DWORD).
bool regSetNumber (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, uint32_t number);

// Reads a value through a buffer of kRegistryQueryBufferBytes. A string gives its text up to the
// first zero character, a 32-bit number its unsigned decimal text; a value of any other type
// reports success and leaves the result as it was. A missing key or value, a value that does not
// fit the buffer, or any other failure reports false and leaves the result untouched.
bool regQueryString (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, std::wstring& result);

// Deletes the value; true if it was deleted.
bool regDeleteValue (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName);

// Bytes regQueryString reads at most: 511 UTF-16 units and the terminating zero.
constexpr unsigned kRegistryQueryBufferBytes = 1024;
