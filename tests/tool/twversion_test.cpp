#include "twversion.h"

#include "twstring.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST (TwVersion, ParseVersion)
{
    const struct
    {
        const wchar_t* text;
        TwVersion version;
    } cases[] = {
        { L"1.7.4", { 1, 7, 4 } },    { L"1..7.4", { 1, 7, 4 } },
        { L".1.7.4.", { 1, 7, 4 } },  { L"1.7", { 0, 0, 0 } },
        { L"1.7.4.2", { 0, 0, 0 } },  { L"", { 0, 0, 0 } },
        { L"1.7x.4", { 1, 7, 4 } },   { L" 2.+3.-4", { 2, 3, -4 } },
        { L"0x10.0.1", { 0, 0, 1 } }, { L"2147483647.-2147483648.0", { 2147483647, -2147483647 - 1, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (parseVersion (c.text), c.version) << toUtf8 (c.text);
}

TEST (TwVersion, MalformedNumbersThrowTheStandardErrors)
{
    // Turns the exception into its type and text, so one comparison covers both. Standard
    // libraries word these texts differently, yet the match here is exact.
    const auto messageOf = [] (const wchar_t* text) -> std::string {
        try
        {
            parseVersion (text);
        }
        catch (const std::invalid_argument& error)
        {
            return std::string ("invalid_argument: ") + error.what();
        }
        catch (const std::out_of_range& error)
        {
            return std::string ("out_of_range: ") + error.what();
        }
        return "no error";
    };
    EXPECT_EQ (messageOf (L"a.7.4"), "invalid_argument: invalid stoi argument");
    EXPECT_EQ (messageOf (L"1.-.4"), "invalid_argument: invalid stoi argument");
    // One above the largest int; the next line is one below the smallest.
    EXPECT_EQ (messageOf (L"1.7.2147483648"), "out_of_range: stoi argument out of range");
    EXPECT_EQ (messageOf (L"1.7.-2147483649"), "out_of_range: stoi argument out of range");
    EXPECT_EQ (messageOf (L"1.7.99999999999999999999"), "out_of_range: stoi argument out of range");
}

TEST (TwVersion, VersionToString)
{
    EXPECT_EQ (versionToString ({ 1, 7, 4 }), L"1.7.4");
    EXPECT_EQ (versionToString ({ -1, 0, 2 }), L"-1.0.2");
    EXPECT_EQ (versionToString ({}), L"0.0.0");
    // The default 0.0.0 is also what parsing gives for a wrong part count, so isKnown() tells such
    // a result from a real version.
    EXPECT_FALSE (TwVersion {}.isKnown());
    EXPECT_EQ (parseVersion (versionToString ({ 12, 0, 345 })), (TwVersion { 12, 0, 345 }));
}
