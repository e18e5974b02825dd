/*
 * Converts between narrow text and wide strings, putting U+FFFD where the input is invalid instead
 * of failing. utf8ToWide() and toUtf8() use the coders written here; toWide() first asks for the
 * locale's character set and goes through iconv unless that is UTF-8. The character set is found
 * once and kept, so a later change of the environment has no effect. A wchar_t holds a whole code
 * point on this platform, so no surrogate pairs arise.
 */
#include "twstring.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace
{
constexpr wchar_t kReplacement = 0xFFFD;

// The surrogate range is left out: its values are halves of UTF-16 pairs and not characters of
// their own.
bool isScalarValue (uint32_t c)
{
    return c <= 0x10FFFF && ! (c >= 0xD800 && c <= 0xDFFF);
}

// Decodes UTF-8; every byte that does not start a well-formed sequence becomes one replacement
// character.
std::wstring decodeUtf8 (const unsigned char* text, size_t length)
{
    std::wstring result;
    // Enough for any input, since each character added uses up at least one byte.
    result.reserve (length);
    size_t i = 0;
    while (i < length)
    {
        const unsigned char lead = text[i];
        size_t count = 0;
        uint32_t c = 0;
        if (lead < 0x80)
        {
            c = lead;
            count = 0;
        }
        else if (lead >= 0xC2 && lead <= 0xDF)
        {
            // 0xC0 and 0xC1 are not accepted as leads, because they could only start overlong
            // forms of ASCII; the overlong test below therefore needs no case for two bytes.
            c = lead & 0x1Fu;
            count = 1;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            c = lead & 0x0Fu;
            count = 2;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            c = lead & 0x07u;
            count = 3;
        }
        else
        {
            result.push_back (kReplacement);
            ++i;
            continue;
        }

        // Each continuation byte adds six bits. E2 82 AC starts with c = 2, then gives 0x82 and
        // 0x20AC, and j ends at 3, past count = 2. A j still within count means that the sequence
        // was cut short or broken.
        size_t j = 1;
        for (; j <= count && i + j < length && (text[i + j] & 0xC0) == 0x80; ++j)
            c = (c << 6) | (text[i + j] & 0x3Fu);

        // A longer form than the value needs is refused: E0 80 AF would give 0x2F, which is a
        // plain "/".
        const bool overlong = (count == 2 && c < 0x800) || (count == 3 && c < 0x10000);
        if (j <= count || overlong || ! isScalarValue (c))
        {
            result.push_back (kReplacement);
            // Only the lead is skipped, so that the bytes after it are read afresh: E2 41 gives
            // one replacement character and then "A".
            ++i;
            continue;
        }
        result.push_back (static_cast<wchar_t> (c));
        i += count + 1;
    }
    return result;
}

void appendUtf8 (std::string& out, uint32_t c)
{
    // Keeps the output valid UTF-8 whatever the wide string holds.
    if (! isScalarValue (c))
        c = kReplacement;
    if (c < 0x80)
    {
        out.push_back (static_cast<char> (c));
    }
    else if (c < 0x800)
    {
        out.push_back (static_cast<char> (0xC0 | (c >> 6)));
        out.push_back (static_cast<char> (0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        // For example 0x20AC gives E2 from its top four bits, 82 from the middle six and AC from
        // the last six.
        out.push_back (static_cast<char> (0xE0 | (c >> 12)));
        out.push_back (static_cast<char> (0x80 | ((c >> 6) & 0x3F)));
        out.push_back (static_cast<char> (0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back (static_cast<char> (0xF0 | (c >> 18)));
        out.push_back (static_cast<char> (0x80 | ((c >> 12) & 0x3F)));
        out.push_back (static_cast<char> (0x80 | ((c >> 6) & 0x3F)));
        out.push_back (static_cast<char> (0x80 | (c & 0x3F)));
    }
}

// The character set of the environment's locale, read once without changing the process's
// own locale. Plain ASCII (the "C" locale) is read as UTF-8, its superset.
const std::string& narrowCharset()
{
    static const std::string charset = [] {
        std::string name = "UTF-8";
        if (locale_t locale = newlocale (LC_CTYPE_MASK, "", static_cast<locale_t> (0)))
        {
            // Copied into the string before freelocale(), since the returned text belongs to the
            // locale. If no locale could be made, the name stays UTF-8.
            name = nl_langinfo_l (CODESET, locale);
            freelocale (locale);
        }
        if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII")
            name = "UTF-8";
        return name;
    }();
    return charset;
}

std::wstring decodeCharset (const std::string& charset, const char* text, size_t length)
{
    iconv_t converter = iconv_open ("WCHAR_T", charset.c_str());
    // A character set iconv does not know is read as UTF-8, so the caller still gets text.
    if (converter == reinterpret_cast<iconv_t> (-1))
        return decodeUtf8 (reinterpret_cast<const unsigned char*> (text), length);

    std::wstring result;
    wchar_t buffer[256];
    char* in = const_cast<char*> (text);
    size_t inLeft = length;
    while (inLeft > 0)
    {
        char* out = reinterpret_cast<char*> (buffer);
        size_t outLeft = sizeof (buffer);
        const size_t status = iconv (converter, &in, &inLeft, &out, &outLeft);
        // Appended before the status is looked at: iconv may have converted characters before it
        // stopped at an error.
        result.append (buffer, static_cast<size_t> (reinterpret_cast<wchar_t*> (out) - buffer));
        // E2BIG only means that the buffer is full; the next round goes on from where in now
        // points.
        if (status == static_cast<size_t> (-1) && errno != E2BIG)
        {
            // An invalid or cut-off sequence: one replacement character per byte skipped.
            result.push_back (kReplacement);
            ++in;
            --inLeft;
            // Puts the converter back to its initial state, so that the broken sequence does not
            // affect how the next byte is read.
            iconv (converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close (converter);
    return result;
}
} // namespace

std::wstring toWide (const char* text, int byteLength)
{
    if (text == nullptr)
        return {};
    // strlen is used only for a negative length; with a given length the text needs no terminating
    // zero and may contain zeros.
    const size_t length = byteLength < 0 ? std::strlen (text) : static_cast<size_t> (byteLength);
    if (length == 0)
        return {};

    const std::string& charset = narrowCharset();
    if (charset == "UTF-8" || charset == "utf8")
        return decodeUtf8 (reinterpret_cast<const unsigned char*> (text), length);
    return decodeCharset (charset, text, length);
}

std::wstring utf8ToWide (const char* text, int byteLength)
{
    if (text == nullptr)
        return {};
    const size_t length = byteLength < 0 ? std::strlen (text) : static_cast<size_t> (byteLength);
    return decodeUtf8 (reinterpret_cast<const unsigned char*> (text), length);
}

std::string toUtf8 (const wchar_t* text, int length)
{
    if (text == nullptr)
        return {};
    const size_t count = length < 0 ? std::wcslen (text) : static_cast<size_t> (length);

    std::string result;
    // A lower bound only: a character takes one to four bytes, and the string grows when needed.
    result.reserve (count);
    for (size_t i = 0; i < count; ++i)
        appendUtf8 (result, static_cast<uint32_t> (text[i]));
    return result;
}
