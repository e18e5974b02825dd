/*
 * Exercises a named mutex through its whole life: while one owner holds a name, a second create is
 * turned down and a probe finds it, and once the owner lets go the name is free again. Names carry
 * the process id, so test processes running side by side do not meet each other's mutexes.
 */
#include "twnamedmutex.h"

#include "testsupport.h"
#include "twstring.h"

#include <gtest/gtest.h>

namespace
{
std::wstring uniqueName (const char* what)
{
    return L"TwTest-" + utf8ToWide (what) + L"-" + toDecimalString (testsupport::processId());
}
} // namespace

TEST (TwNamedMutex, ASecondCreateSeesTheFirstUntilItIsReleased)
{
    const std::wstring name = uniqueName ("guard");
    EXPECT_FALSE (TwNamedMutex::exists (name));

    TwNamedMutex::Status status = TwNamedMutex::Status::Failed;
    auto held = TwNamedMutex::create (name, status);
    ASSERT_NE (held, nullptr);
    EXPECT_EQ (status, TwNamedMutex::Status::Created);

    EXPECT_EQ (TwNamedMutex::create (name, status), nullptr);
    EXPECT_EQ (status, TwNamedMutex::Status::AlreadyExists);
    EXPECT_TRUE (TwNamedMutex::exists (name));
    EXPECT_TRUE (TwNamedMutex::exists (name)); // probing does not take it over

    // The returned pointer owns the name, so dropping it must free the name at once for the probe
    // and the new create below.
    held.reset();
    EXPECT_FALSE (TwNamedMutex::exists (name));
    // This mutex is a temporary and is gone at the end of the statement.
    EXPECT_NE (TwNamedMutex::create (name, status), nullptr);
}

TEST (TwNamedMutex, NamesAreKeptApart)
{
    TwNamedMutex::Status status = TwNamedMutex::Status::Failed;
    auto first = TwNamedMutex::create (uniqueName ("first"), status);
    ASSERT_NE (first, nullptr);
    EXPECT_FALSE (TwNamedMutex::exists (uniqueName ("second")));
    // A name that looks like a path still names a mutex, not a file elsewhere.
    auto odd = TwNamedMutex::create (L"../" + uniqueName ("odd"), status);
    EXPECT_NE (odd, nullptr);
}
