/*
 * Converts between version text and three 32-bit numbers, with a hand-written number parser that
 * reports bad input by exceptions.
 */
#include "twversion.h"

#include "twstring.h"

#include <cwctype>
#include <limits>
#include <stdexcept>

namespace
{
// The standard decimal conversion: leading blanks, an optional sign, digits up to the first
// non-digit; the rest is ignored.
int32_t toInt32 (const std::wstring& text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace (static_cast<wint_t> (text[i])))
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';

    if (i >= text.size() || text[i] < L'0' || text[i] > L'9')
        throw std::invalid_argument ("invalid stoi argument");

    // The negative range reaches one further, to 2147483648. The minimum is widened before it is
    // negated, because its magnitude does not fit in 32 bits.
    const int64_t limit = negative ? -static_cast<int64_t> (std::numeric_limits<int32_t>::min()) : std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    {
        // The value is at most the limit before each step, so ten times it plus a digit fits
        // easily in 64 bits, and checking after every digit stops long input before it can
        // overflow.
        value = value * 10 + (text[i] - L'0');
        if (value > limit)
            throw std::out_of_range ("stoi argument out of range");
    }
    return static_cast<int32_t> (negative ? -value : value);
}
} // namespace

TwVersion parseVersion (const std::wstring& text)
{
    const auto pieces = splitString (text, L'.', true);
    if (pieces.size() != 3)
        return {};
    return { toInt32 (pieces[0]), toInt32 (pieces[1]), toInt32 (pieces[2]) };
}

std::wstring versionToString (const TwVersion& version)
{
    return toDecimalString (version.major) + L"." + toDecimalString (version.minor) + L"." + toDecimalString (version.patch);
}
