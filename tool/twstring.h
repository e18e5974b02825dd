#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Text conversion between the platform's wide strings and narrow text. A negative length means
// "up to the terminating zero"; invalid input becomes replacement characters; empty or null
// input gives an empty result.

// From the system's narrow code page (Windows: the ANSI code page; Linux: the locale's character
// set, UTF-8 when the locale names plain ASCII).
std::wstring toWide (const char* text, int byteLength = -1);
std::wstring utf8ToWide (const char* text, int byteLength = -1);
std::string toUtf8 (const wchar_t* text, int length = -1);

inline std::wstring toWide (const std::string& text)
{
    return toWide (text.data(), static_cast<int> (text.size()));
}
inline std::wstring utf8ToWide (const std::string& text)
{
    return utf8ToWide (text.data(), static_cast<int> (text.size()));
}
inline std::string toUtf8 (const std::wstring& text)
{
    return toUtf8 (text.data(), static_cast<int> (text.size()));
}

// Decimal digits, with a leading "-" for negative numbers.
std::wstring toDecimalString (int64_t number);

// Splits text at every separator. With skipEmpty, empty pieces are left out; a text without a
// separator (an empty text included) gives itself as the only piece.
std::vector<std::wstring> splitString (const std::wstring& text, wchar_t separator, bool skipEmpty);

// ASCII letters compared and lowered without regard to case; every other character as it is (the
// rule of Windows' file and registry names for the names this installer uses).
bool equalsIgnoringAsciiCase (const std::wstring& a, const std::wstring& b);
std::wstring toLowerAscii (std::wstring text);
