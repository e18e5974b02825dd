/*
 * Converts text with the Win32 code page functions. Each conversion makes two calls, one to
 * measure and one to fill a string of that size, and both must get the same input and flags. A
 * failed measurement gives an empty result.
 */
#include "twstring.h"

#include <cstring>
#include <cwchar>
#include <windows.h>

namespace
{
std::wstring multiByteToWide (UINT codePage, const char* text, int byteLength)
{
    if (text == nullptr)
        return {};
    if (byteLength < 0)
        byteLength = static_cast<int> (std::strlen (text));
    // The API treats a length of 0 as an error, so empty text is answered beforehand.
    if (byteLength == 0)
        return {};

    // With an explicit length, no terminating zero is counted or written, so the result has
    // exactly the measured size.
    const int length = MultiByteToWideChar (codePage, 0, text, byteLength, nullptr, 0);
    if (length <= 0)
        return {};

    std::wstring result (static_cast<size_t> (length), L'\0');
    MultiByteToWideChar (codePage, 0, text, byteLength, result.data(), length);
    return result;
}
} // namespace

std::wstring toWide (const char* text, int byteLength)
{
    return multiByteToWide (CP_ACP, text, byteLength);
}

std::wstring utf8ToWide (const char* text, int byteLength)
{
    return multiByteToWide (CP_UTF8, text, byteLength);
}

std::string toUtf8 (const wchar_t* text, int length)
{
    if (text == nullptr)
        return {};
    if (length < 0)
        length = static_cast<int> (std::wcslen (text));
    if (length == 0)
        return {};

    // For CP_UTF8 the last two arguments must be null, or the call fails.
    const int byteLength = WideCharToMultiByte (CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (byteLength <= 0)
        return {};

    std::string result (static_cast<size_t> (byteLength), '\0');
    WideCharToMultiByte (CP_UTF8, 0, text, length, result.data(), byteLength, nullptr, nullptr);
    return result;
}
