/*
 * Reads, writes and deletes single registry values below one of two roots. Each function opens the
 * key with just the access it needs, does its one operation and closes the key before it looks at
 * the status, so no handle outlives a call. Failures come back as false, without the error code.
 */
#include "registry.h"

#include <cstring>
#include <windows.h>

namespace
{
HKEY rootKey (RegistryRoot root)
{
    return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}
} // namespace

bool regSetString (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, const std::wstring& text)
{
    HKEY key = nullptr;
    // Opens the key or creates it, with any missing parent keys, so callers need not prepare the
    // path.
    if (RegCreateKeyExW (rootKey (root), subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminator: "1.7.4" takes (5 + 1) * 2 = 12.
    const auto bytes = static_cast<DWORD> ((text.size() + 1) * sizeof (wchar_t));
    const LSTATUS status = RegSetValueExW (key, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*> (text.c_str()), bytes);
    RegCloseKey (key);
    return status == ERROR_SUCCESS;
}

bool regQueryString (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, std::wstring& result)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW (rootKey (root), subKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;

    // One zero unit more than the system may fill: a string stored without its terminator still
    // ends inside the buffer.
    wchar_t buffer[kRegistryQueryBufferBytes / sizeof (wchar_t) + 1] = {};
    DWORD type = REG_NONE;
    // In bytes, and without the spare unit at the end of the buffer.
    DWORD size = kRegistryQueryBufferBytes;
    const LSTATUS status = RegQueryValueExW (key, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*> (buffer), &size);
    RegCloseKey (key);
    if (status != ERROR_SUCCESS)
        return false; // missing, unreadable, or longer than the buffer (ERROR_MORE_DATA)

    // Text ends at its first zero unit and a number becomes decimal text. A value of another type
    // leaves the result as it was and still returns true.
    if (type == REG_SZ)
    {
        result.assign (buffer);
    }
    else if (type == REG_DWORD)
    {
        DWORD number = 0;
        std::memcpy (&number, buffer, sizeof (number));
        result = std::to_wstring (number);
    }
    return true;
}

bool regDeleteValue (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW (rootKey (root), subKey.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // A value that does not exist gives false too, just like a failed deletion.
    const LSTATUS status = RegDeleteValueW (key, valueName.c_str());
    RegCloseKey (key);
    return status == ERROR_SUCCESS;
}
