#include "twstring.h"

#include <cstdint>
#include <gtest/gtest.h>

TEST (TwString, Utf8RoundTripKeepsChineseAndAstralCharacters)
{
    const std::string utf8 = "\xe4\xb8\x80\xe9\x94\xae\xe5\xae\x89\xe8\xa3\x85 Setup \xf0\x9f\x98\x80"; // 一键安装 Setup 😀
    const std::wstring wide = utf8ToWide (utf8.c_str());
    // Only the start is compared by position: these four characters take one wide unit each on
    // every platform, while the emoji at the end takes two where wide characters have 16 bits.
    EXPECT_EQ (wide.substr (0, 4), L"\u4e00\u952e\u5b89\u88c5");
    EXPECT_EQ (toUtf8 (wide.c_str()), utf8);
    EXPECT_EQ (toUtf8 (wide), utf8);
}

TEST (TwString, LengthsLimitTheInputAndEmptyInputGivesEmpty)
{
    // The length counts units of the input: bytes here, wide characters in the next line.
    EXPECT_EQ (utf8ToWide ("abcdef", 3), L"abc");
    EXPECT_EQ (toUtf8 (L"abcdef", 2), "ab");
    EXPECT_EQ (toWide ("abcdef", 4), L"abcd");
    EXPECT_EQ (toWide ("abc"), L"abc");

    EXPECT_EQ (toWide ("", -1), L"");
    EXPECT_EQ (utf8ToWide ("", -1), L"");
    EXPECT_EQ (toUtf8 (L"", -1), "");
    EXPECT_EQ (toWide (nullptr), L"");
    EXPECT_EQ (utf8ToWide (nullptr), L"");
    EXPECT_EQ (toUtf8 (nullptr), "");
    // No terminating zero finds its way into the result.
    EXPECT_EQ (utf8ToWide ("ab").size(), 2u);
}

TEST (TwString, InvalidUtf8BecomesReplacementCharacters)
{
    const std::wstring wide = utf8ToWide ("a\xff"
                                          "b\xe4\xb8"
                                          "c");
    EXPECT_EQ (wide.front(), L'a');
    EXPECT_EQ (wide.back(), L'c');
    EXPECT_NE (wide.find (L'\xFFFD'), std::wstring::npos);
    EXPECT_NE (wide.find (L'b'), std::wstring::npos);
}

TEST (TwString, DecimalStrings)
{
    const struct
    {
        int64_t number;
        const wchar_t* text;
    } cases[] = {
        { 0, L"0" },
        { 7, L"7" },
        { -1, L"-1" },
        { 1234567890123LL, L"1234567890123" },
        { INT64_MAX, L"9223372036854775807" },
        { INT64_MIN, L"-9223372036854775808" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (toDecimalString (c.number), c.text) << c.number;
}

TEST (TwString, SplitString)
{
    using Pieces = std::vector<std::wstring>;
    const struct
    {
        const wchar_t* text;
        bool skipEmpty;
        Pieces pieces;
    } cases[] = {
        { L"a,,b", true, { L"a", L"b" } },
        { L"a,,b", false, { L"a", L"", L"b" } },
        { L"a,", false, { L"a", L"" } },
        { L"a,", true, { L"a" } },
        { L"", false, { L"" } },
        { L"", true, { L"" } },
        { L"abc", true, { L"abc" } },
        { L",a", false, { L"", L"a" } },
        { L",a", true, { L"a" } },
        { L",", false, { L"", L"" } },
        { L",", true, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (splitString (c.text, L',', c.skipEmpty), c.pieces) << "text '" << toUtf8 (c.text) << "' skipEmpty " << c.skipEmpty;
    EXPECT_EQ (splitString (L"1.7.4", L'.', true), (Pieces { L"1", L"7", L"4" }));
}

TEST (TwString, AsciiCaseFolding)
{
    const struct
    {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    } cases[] = {
        { L"AppData", L"appdata", true }, { L"TEMP", L"temp", true }, { L"Com1", L"COM1", true },
        { L"temp", L"tem", false },       { L"", L"", true },         { L"\u00c4", L"\u00e4", false }, // only ASCII letters fold
        { L"a[", L"A{", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (equalsIgnoringAsciiCase (c.a, c.b), c.equal) << toUtf8 (c.a) << " " << toUtf8 (c.b);
    EXPECT_EQ (toLowerAscii (L"D:\\Games\\Brannock \u00c4Z"), L"d:\\games\\brannock \u00c4z");
}
