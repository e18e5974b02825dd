#include "registry.h"

#include "productfacts.h"
#include "records.h"
#include "registryrecords.h"
#include "twstring.h"

#include <gtest/gtest.h>

using testsupport::RawValue;

namespace
{
const wchar_t* const kKey = L"Software\\Brannock\\Tarnwick\\test";

// Clearing beforehand protects a test from what a broken-off run left behind; clearing afterwards
// leaves nothing for whatever runs next.
class Registry : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::clearRegistryRecords(); }
    void TearDown() override { testsupport::clearRegistryRecords(); }
};

// Takes a std::wstring and not a bare pointer, so that text with a zero inside arrives with its
// full length.
std::string stringBytes (const std::wstring& text)
{
    return testsupport::storedStringBytes (text, true);
}

// regSetString stores the zero too, so bytes from here have to be written with writeRawValue.
std::string withoutZero (const std::wstring& text)
{
    return testsupport::storedStringBytes (text, false);
}
} // namespace

TEST_F (Registry, StringsAreStoredWithTheirZeroAndReadBack)
{
    for (const RegistryRoot root : { RegistryRoot::CurrentUser, RegistryRoot::LocalMachine })
    {
        // The two Chinese characters make a conversion through a narrow code page show up in the
        // byte comparison.
        const std::wstring text = L"C:\\Program Files\\Brannock\\Tarnwick 安装";
        ASSERT_TRUE (regSetString (root, kKey, L"InstallPath", text));

        RawValue raw;
        ASSERT_TRUE (testsupport::readRawValue (root, kKey, L"InstallPath", raw));
        EXPECT_EQ (raw.type, 1u) << "a registry string";
        EXPECT_EQ (raw.text, text);
        EXPECT_EQ (raw.bytes, stringBytes (text)) << "stored as the platform stores strings (Windows: UTF-16 ending with its zero)";

        std::wstring read = L"untouched";
        EXPECT_TRUE (regQueryString (root, kKey, L"InstallPath", read));
        EXPECT_EQ (read, text);
        // Key paths and value names are not case-sensitive.
        read.clear();
        EXPECT_TRUE (regQueryString (root, L"SOFTWARE\\brannock\\TARNWICK\\Test", L"installpath", read));
        EXPECT_EQ (read, text);

        // An empty string is a value like another: the read succeeds and replaces the path that
        // the variable still holds, which sets it apart from a missing value.
        EXPECT_TRUE (regSetString (root, kKey, L"InstallPath", L""));
        EXPECT_TRUE (regQueryString (root, kKey, L"InstallPath", read));
        EXPECT_EQ (read, L"");
    }
    // The roots are separate.
    std::wstring read;
    // The loop left an empty InstallPath under both roots, so the two reads below differ only
    // through this deletion.
    regDeleteValue (RegistryRoot::CurrentUser, kKey, L"InstallPath");
    EXPECT_FALSE (regQueryString (RegistryRoot::CurrentUser, kKey, L"InstallPath", read));
    EXPECT_TRUE (regQueryString (RegistryRoot::LocalMachine, kKey, L"InstallPath", read));
}

TEST_F (Registry, FailedReadsLeaveTheResultUntouched)
{
    ASSERT_TRUE (regSetString (RegistryRoot::CurrentUser, kKey, L"present", L"x"));

    const struct
    {
        const wchar_t* key;
        const wchar_t* name;
    } missing[] = {
        { L"Software\\Brannock\\Nothing", L"present" }, // no such key
        { kKey, L"absent" },                            // no such value
        { L"Software\\Brannock\\Tarnwick\\test\\deeper", L"present" },
    };
    for (const auto& m : missing)
    {
        std::wstring read = L"untouched";
        EXPECT_FALSE (regQueryString (RegistryRoot::CurrentUser, m.key, m.name, read)) << toUtf8 (m.name);
        EXPECT_EQ (read, L"untouched");
    }
    std::wstring read = L"untouched";
    EXPECT_FALSE (regQueryString (RegistryRoot::LocalMachine, kKey, L"present", read)) << "nothing under the machine root";
    EXPECT_EQ (read, L"untouched");
}

TEST_F (Registry, NumbersReadAsUnsignedDecimalAndOtherTypesLeaveTheResult)
{
    const struct
    {
        const wchar_t* name;
        uint32_t type;
        std::string bytes;
        bool readable;
        const wchar_t* expected;
    } cases[] = {
        { L"zero", 4, std::string ("\0\0\0\0", 4), true, L"0" },
        { L"small", 4, std::string ("\x2a\0\0\0", 4), true, L"42" },
        { L"all ones", 4, std::string ("\xff\xff\xff\xff", 4), true, L"4294967295" }, // not -1
        { L"binary", 3, std::string ("\x01\x02\x03", 3), true, L"untouched" },
        // A string stored without its terminating zero still ends where its data ends.
        { L"no zero", 1, withoutZero (L"abc"), true, L"abc" },
        // The text ends at its first zero.
        { L"inner zero", 1, stringBytes (std::wstring (L"ab\0cd", 5)), true, L"ab" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (testsupport::writeRawValue (RegistryRoot::CurrentUser, kKey, c.name, c.type, c.bytes)) << toUtf8 (c.name);
        std::wstring read = L"untouched";
        EXPECT_EQ (regQueryString (RegistryRoot::CurrentUser, kKey, c.name, read), c.readable) << toUtf8 (c.name);
        EXPECT_EQ (read, c.expected) << toUtf8 (c.name);
    }
}

TEST_F (Registry, AStringLongerThanTheBufferIsUnreadable)
{
    // 511 units and the zero fill the 1,024 bytes exactly; one more unit does not fit.
    const std::wstring fits (511, L'a');
    const std::wstring tooLong (512, L'b');
    ASSERT_TRUE (regSetString (RegistryRoot::CurrentUser, kKey, L"fits", fits));
    ASSERT_TRUE (regSetString (RegistryRoot::CurrentUser, kKey, L"long", tooLong));
    ASSERT_TRUE (regSetString (RegistryRoot::CurrentUser, kKey, L"very long", std::wstring (5000, L'c')));

    std::wstring read;
    EXPECT_TRUE (regQueryString (RegistryRoot::CurrentUser, kKey, L"fits", read));
    EXPECT_EQ (read, fits);
    for (const wchar_t* name : { L"long", L"very long" })
    {
        read = L"untouched";
        EXPECT_FALSE (regQueryString (RegistryRoot::CurrentUser, kKey, name, read)) << toUtf8 (name);
        EXPECT_EQ (read, L"untouched");
    }
    // Written by someone else without a terminating zero and filling the buffer exactly: still
    // read without running past it.
    ASSERT_TRUE (testsupport::writeRawValue (RegistryRoot::CurrentUser, kKey, L"full", 1, testsupport::bufferFillingStringBytes()));
    // (Wine's registry refuses such a value; Windows returns it whole.)
    read = L"untouched";
    if (regQueryString (RegistryRoot::CurrentUser, kKey, L"full", read))
    {
        EXPECT_GE (read.size(), 511u);
        EXPECT_LE (read.size(), 512u);
        EXPECT_EQ (read.find_first_not_of (L'd'), std::wstring::npos);
    }
    else
    {
        EXPECT_EQ (read, L"untouched");
    }
}

TEST_F (Registry, DeletingReportsWhetherAValueWent)
{
    ASSERT_TRUE (regSetString (RegistryRoot::LocalMachine, kKey, L"last", L"1.7.3"));
    // The name was stored in lower case, so this also shows that deleting ignores case as reading
    // does.
    EXPECT_TRUE (regDeleteValue (RegistryRoot::LocalMachine, kKey, L"LAST"));
    // The result tells whether this call removed something, not whether the value is gone
    // afterwards, so repeating a deletion gives false.
    EXPECT_FALSE (regDeleteValue (RegistryRoot::LocalMachine, kKey, L"last")) << "already gone";
    EXPECT_FALSE (regDeleteValue (RegistryRoot::LocalMachine, L"Software\\Brannock\\Nothing", L"last"));
    EXPECT_FALSE (regDeleteValue (RegistryRoot::CurrentUser, kKey, L"last")) << "no records at all";
    std::wstring read;
    EXPECT_FALSE (regQueryString (RegistryRoot::LocalMachine, kKey, L"last", read));
}

TEST_F (Registry, TheVersionKeyIsReadPerUserFirstThenMachineWide)
{
    // Only under the machine root: found after the per-user lookup fails.
    ASSERT_TRUE (setVersionValue (false, L"current", L"1.7.3"));
    std::wstring read;
    EXPECT_TRUE (queryVersionValue (L"current", read));
    EXPECT_EQ (read, L"1.7.3");

    ASSERT_TRUE (setVersionValue (true, L"current", L"1.7.4"));
    EXPECT_TRUE (queryVersionValue (L"current", read));
    EXPECT_EQ (read, L"1.7.4");

    EXPECT_TRUE (deleteVersionValue (true, L"current"));
    EXPECT_TRUE (queryVersionValue (L"current", read));
    EXPECT_EQ (read, L"1.7.3");
    EXPECT_TRUE (deleteVersionValue (false, L"current"));
    read = L"untouched";
    EXPECT_FALSE (queryVersionValue (L"current", read));
    EXPECT_EQ (read, L"untouched");

    // Numbers are stored as decimal text.
    const struct
    {
        int32_t number;
        const wchar_t* text;
    } numbers[] = { { 0, L"0" }, { 86400, L"86400" }, { -5, L"-5" } };
    for (const auto& n : numbers)
    {
        ASSERT_TRUE (setVersionNumberValue (true, L"LastCheckTime", n.number));
        RawValue raw;
        ASSERT_TRUE (testsupport::readRawValue (RegistryRoot::CurrentUser, product::kVersionKey, L"LastCheckTime", raw));
        EXPECT_EQ (raw.type, 1u);
        EXPECT_EQ (raw.text, n.text);
    }
}
