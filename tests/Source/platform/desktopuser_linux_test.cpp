/*
 * Starts a copy of a probe program through startAsDesktopUser and reads from its report which
 * user, group and home it ran with. An ordinary user's process starts it under its own account. A
 * root process starts it as the user named in SUDO_UID or PKEXEC_UID, and not at all if that is
 * root or nobody is named. The tests wait for the report file, since the call may return before
 * the probe has written it.
 */
#include "desktopuser.h"

#include "testsupport.h"
#include "twstring.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::ScopedEnvironment;
using testsupport::TempDir;

namespace
{
// The probe's third line: "uid gid HOME" of the process it ran as.
std::string whoRan (const std::wstring& out)
{
    const std::string report = testsupport::readFile (out);
    size_t line = 0;
    for (int i = 0; i < 2 && line != std::string::npos; ++i)
        line = report.find ('\n', line) + 1;
    return line == std::string::npos ? std::string() : report.substr (line, report.find ('\n', line) - line);
}
} // namespace

// A copy of the probe and a folder for its report that any user may reach (the test's own
// temporary folder is private to root), with no invoking user named.
class DesktopUser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Open to everyone, because the probe has to create its report here as another user.
        ASSERT_EQ (chmod (toUtf8 (folder.path()).c_str(), 0777), 0);
        ASSERT_TRUE (testsupport::copyFile (testsupport::helperProgram (L"args_probe"), probe));
        ASSERT_EQ (chmod (toUtf8 (probe).c_str(), 0755), 0);
    }

    // Members are made in the order of declaration, so this must precede the folder for that to be
    // created under /tmp.
    ScopedEnvironment sharedTemporary { "TMPDIR", L"/tmp" };
    TempDir folder;
    const std::wstring probe = folder / L"probe";
    ScopedEnvironment who { "TW_PROBE_WHO", L"1" };
    // These three are cleared so that a test run itself started through sudo or pkexec does not
    // pick up the real caller.
    ScopedEnvironment sudoUid { "SUDO_UID", L"" };
    ScopedEnvironment sudoGid { "SUDO_GID", L"" };
    ScopedEnvironment pkexecUid { "PKEXEC_UID", L"" };
};

TEST_F (DesktopUser, AProgramStartedByAUserRunsAsThatUser)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "run as root, whose cases are the next test";
    ScopedEnvironment out ("TW_PROBE_OUT", folder / L"self.txt");
    ASSERT_TRUE (startAsDesktopUser (probe));
    ASSERT_TRUE (testsupport::waitForFile (folder / L"self.txt", 10000));
    const std::string ran = whoRan (folder / L"self.txt");
    EXPECT_EQ (ran.substr (0, ran.find (' ')), std::to_string (getuid()));
}

TEST_F (DesktopUser, AProgramStartedAsRootForAUserRunsAsThatUserAndForNobodyNotAtAll)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to start a program as another user";
    const struct
    {
        const char* how;
        const char* variable;
        const wchar_t* uid;
        bool started;
    } cases[] = {
        { "sudo for nobody", "SUDO_UID", L"65534", true },
        { "pkexec for nobody", "PKEXEC_UID", L"65534", true },
        { "sudo for root", "SUDO_UID", L"0", false },
        { "for no user", nullptr, nullptr, false },
    };
    int number = 0;
    for (const auto& c : cases)
    {
        // A file for each case, so an earlier report cannot satisfy a later wait.
        const std::wstring out = folder / (L"out" + toDecimalString (++number) + L".txt");
        ScopedEnvironment report ("TW_PROBE_OUT", out);
        // Both live for one round only, so the variables are put back before the next case.
        std::unique_ptr<ScopedEnvironment> invoking;
        std::unique_ptr<ScopedEnvironment> group;
        if (c.variable != nullptr)
            invoking = std::make_unique<ScopedEnvironment> (c.variable, c.uid);
        // The pkexec case names a user but no group, yet expects group 65534 as well, so the group
        // has to come from the user's account.
        if (c.variable != nullptr && std::string (c.variable) == "SUDO_UID")
            group = std::make_unique<ScopedEnvironment> ("SUDO_GID", c.uid);

        EXPECT_EQ (startAsDesktopUser (probe), c.started) << c.how;
        if (c.started)
        {
            ASSERT_TRUE (testsupport::waitForFile (out, 10000)) << c.how;
            const std::string ran = whoRan (out);
            // Cuts at the second space, which leaves the user and the group.
            EXPECT_EQ (ran.substr (0, ran.find (' ', ran.find (' ') + 1)), "65534 65534") << c.how << ": " << ran;
            EXPECT_EQ (ran.substr (ran.rfind (' ') + 1), "/nonexistent") << "the user's own home: " << ran;
        }
        else
        {
            EXPECT_FALSE (testsupport::waitForFile (out, 500)) << c.how;
        }
    }
}
