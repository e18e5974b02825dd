/*
 * Sets up a mutex that exists but grants no access, and checks that it counts as held and that
 * create tells this case apart from a plain duplicate.
 */
#include "twnamedmutex.h"

#include "testsupport.h"
#include "twstring.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

TEST (TwNamedMutexWindows, AMutexThatMayNotBeOpenedCountsAsHeld)
{
    // Another account's mutex, as this process meets it: one whose security lets nobody in.
    const std::wstring name = L"TwTest-denied-" + toDecimalString (testsupport::processId());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The access list denies all access to Everyone, this process included; only the handle that
    // the creation itself returns stays usable.
    ASSERT_TRUE (ConvertStringSecurityDescriptorToSecurityDescriptorW (L"D:(D;;GA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    SECURITY_ATTRIBUTES attributes { sizeof attributes, descriptor, FALSE };
    const HANDLE foreign = CreateMutexW (&attributes, FALSE, name.c_str());
    // The mutex keeps its own copy of the security, so the descriptor can go before the assertion
    // that may leave the test.
    LocalFree (descriptor);
    ASSERT_NE (foreign, nullptr);

    EXPECT_TRUE (TwNamedMutex::exists (name));
    TwNamedMutex::Status status = TwNamedMutex::Status::Failed;
    EXPECT_EQ (TwNamedMutex::create (name, status), nullptr);
    EXPECT_EQ (status, TwNamedMutex::Status::AccessDenied);

    CloseHandle (foreign);
    EXPECT_FALSE (TwNamedMutex::exists (name));
}
