#include "twnamedmutex.h"

#include "testsupport.h"
#include "twruntimefolder.h"
#include "twstring.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST (TwNamedMutexLinux, AMutexThatMayNotBeOpenedCountsAsHeld)
{
    // Another account's mutex, as this process meets it: a lock file it may not open. Run as root,
    // the probe runs in a child that has become another user; otherwise the file is made unreadable.
    testsupport::TempDir runtime;
    chmod (toUtf8 (runtime.path()).c_str(), 0755);
    testsupport::ScopedEnvironment inRuntime ("XDG_RUNTIME_DIR", runtime.path());
    const std::wstring name = L"TwTest-denied";
    const std::string lockFile = toUtf8 (twRuntimeFilePath (name, L".lock"));
    const int made = open (lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (made, 0);
    close (made);

    if (geteuid() != 0)
    {
        ASSERT_EQ (chmod (lockFile.c_str(), 0), 0);
        EXPECT_TRUE (TwNamedMutex::exists (name));
        return;
    }
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        if (setgid (65534) != 0 || setuid (65534) != 0)
            _exit (3);
        TwNamedMutex::Status status = TwNamedMutex::Status::Failed;
        const bool created = TwNamedMutex::create (name, status) != nullptr;
        _exit (TwNamedMutex::exists (name) && ! created && status == TwNamedMutex::Status::AccessDenied ? 0 : 1);
    }
    int result = 0;
    ASSERT_EQ (waitpid (child, &result, 0), child);
    EXPECT_TRUE (WIFEXITED (result) && WEXITSTATUS (result) == 0) << "exit status " << result;
    EXPECT_FALSE (TwNamedMutex::exists (name)) << "its own account opens it, and nobody holds it";
}
