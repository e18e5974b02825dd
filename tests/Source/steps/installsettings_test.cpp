/*
 * Checks the process-wide install settings in three stages: what they hold before anything is set,
 * what they hold after setting, and what a reader gets while another thread writes. The settings
 * are static state that outlives each test, so the initial values are captured in a global object
 * before any test runs. Later tests can then change them in whatever order they run.
 */
#include "installsettings.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
// Read during static initialisation, before any installer object exists.
struct EarlyReads
{
    std::wstring company = InstallSettings::getCompanyName();
    std::wstring product = InstallSettings::getProductName();
    std::wstring display = InstallSettings::getDisplayName();
    TwVersion version = InstallSettings::getVersion();
    bool autostart = InstallSettings::getAutostart();
    std::wstring registered = InstallSettings::getRegisteredInstallPath();
    std::wstring extractDir = InstallSettings::getExtractDir();
};
const EarlyReads earlyReads;
} // namespace

TEST (InstallSettings, StartsWithItsInitialValues)
{
    EXPECT_EQ (earlyReads.company, L"");
    EXPECT_EQ (earlyReads.product, L"");
    EXPECT_EQ (earlyReads.display, L"");
    // The inner parentheses keep the commas of the braced version from splitting the macro's
    // arguments.
    EXPECT_EQ (earlyReads.version, (TwVersion { 0, 0, 0 }));
    EXPECT_TRUE (earlyReads.autostart);
    EXPECT_EQ (earlyReads.registered, L"");
    EXPECT_EQ (earlyReads.extractDir, L"");
}

TEST (InstallSettings, KeepsWhatWasSet)
{
    InstallSettings::setNames (L"Brannock", L"Tarnwick", L"Varnholt");
    InstallSettings::setVersion ({ 1, 7, 4 });
    InstallSettings::setAutostart (false);
    InstallSettings::setRegisteredInstallPath (L"C:\\Program Files\\Brannock\\Tarnwick");
    InstallSettings::setExtractDir (L"C:\\Temp\\Install-Tarnwick\\Install1");

    EXPECT_EQ (InstallSettings::getCompanyName(), L"Brannock");
    EXPECT_EQ (InstallSettings::getProductName(), L"Tarnwick");
    EXPECT_EQ (InstallSettings::getDisplayName(), L"Varnholt");
    EXPECT_EQ (InstallSettings::getVersion(), (TwVersion { 1, 7, 4 }));
    EXPECT_FALSE (InstallSettings::getAutostart());
    EXPECT_EQ (InstallSettings::getRegisteredInstallPath(), L"C:\\Program Files\\Brannock\\Tarnwick");
    EXPECT_EQ (InstallSettings::getExtractDir(), L"C:\\Temp\\Install-Tarnwick\\Install1");
    // Back to the initial value, since later tests in the same process read the same option.
    InstallSettings::setAutostart (true);
}

TEST (InstallSettings, ReadersNeverSeeAHalfWrittenValue)
{
    const std::wstring a (300, L'a');
    const std::wstring b (300, L'b');
    // Set before the writer starts, so even the first read finds one of the two strings.
    InstallSettings::setExtractDir (a);
    std::thread writer ([&] {
        for (int i = 0; i < 20000; ++i)
            InstallSettings::setExtractDir (i % 2 == 0 ? a : b);
    });
    bool torn = false;
    for (int i = 0; i < 20000; ++i)
    {
        const std::wstring seen = InstallSettings::getExtractDir();
        torn = torn || ! (seen == a || seen == b);
    }
    // Joined before the test ends, because the writer uses both strings by reference.
    writer.join();
    EXPECT_FALSE (torn);
}
