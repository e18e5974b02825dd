/*
 * Locale-independent string helpers: number formatting, splitting and ASCII case folding. They
 * keep no state and return new values; both case functions go through lowerAscii, so comparing and
 * lowering agree on what counts as a letter.
 */
#include "twstring.h"

std::wstring toDecimalString (int64_t number)
{
    // Work in the unsigned range so that the smallest number has a positive magnitude.
    uint64_t magnitude = number < 0 ? 0 - static_cast<uint64_t> (number) : static_cast<uint64_t> (number);
    // Filled from the back. The longest result, a sign and 19 digits, takes 20 places; the
    // do-while makes 0 give "0".
    wchar_t digits[24];
    int position = 24;
    do
    {
        digits[--position] = static_cast<wchar_t> (L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    if (number < 0)
        digits[--position] = L'-';
    return std::wstring (digits + position, digits + 24);
}

// "a;;b;" gives "a", "", "b", "" or, with skipEmpty, "a" and "b".
std::vector<std::wstring> splitString (const std::wstring& text, wchar_t separator, bool skipEmpty)
{
    std::vector<std::wstring> pieces;
    size_t start = 0;
    size_t found = text.find (separator, start);

    while (found != std::wstring::npos)
    {
        if (! (skipEmpty && found == start))
            pieces.push_back (text.substr (start, found - start));

        // A separator at the very end is settled here; otherwise the final push_back would add an
        // empty piece even with skipEmpty.
        if (found + 1 == text.size())
        {
            if (! skipEmpty)
                pieces.emplace_back();
            return pieces;
        }
        start = found + 1;
        found = text.find (separator, start);
    }

    pieces.push_back (text.substr (start));
    return pieces;
}

namespace
{
wchar_t lowerAscii (wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t> (c - L'A' + L'a') : c;
}
} // namespace

bool equalsIgnoringAsciiCase (const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii (a[i]) != lowerAscii (b[i]))
            return false;
    return true;
}

std::wstring toLowerAscii (std::wstring text)
{
    for (wchar_t& c : text)
        c = lowerAscii (c);
    return text;
}
