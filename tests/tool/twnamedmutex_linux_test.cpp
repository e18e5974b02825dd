#include "twnamedmutex.h"

#include "testsupport.h"
#include "twruntimefolder.h"
#include "twstring.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A lock file of the given name in a runtime folder of the test's own, made by this process.
class LockFileOfItsOwn
{
public:
    LockFileOfItsOwn() : inRuntime ("XDG_RUNTIME_DIR", runtime.path())
    {
        chmod (toUtf8 (runtime.path()).c_str(), 0755);
        const int made = open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (made >= 0)
            close (made);
    }
    const std::wstring name = L"TwTest-denied";
    testsupport::TempDir runtime;
    testsupport::ScopedEnvironment inRuntime;
    const std::string path = toUtf8 (twRuntimeFilePath (name, L".lock"));
};
} // namespace

// Another account's mutex, as this process meets it: a lock file it may not open.
TEST (TwNamedMutexLinux, AMutexThatMayNotBeOpenedCountsAsHeld)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "run as root, which opens any file: the next test looks as another account";
    LockFileOfItsOwn lock;
    ASSERT_EQ (chmod (lock.path.c_str(), 0), 0);
    EXPECT_TRUE (TwNamedMutex::exists (lock.name));
}

TEST (TwNamedMutexLinux, AnotherAccountsMutexCountsAsHeldAndIsNotTaken)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to look at a lock file as another account";
    LockFileOfItsOwn lock;
    ASSERT_EQ (access (lock.path.c_str(), F_OK), 0);
    // The probe runs in a child that has become another user.
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        if (setgid (65534) != 0 || setuid (65534) != 0)
            _exit (3);
        TwNamedMutex::Status status = TwNamedMutex::Status::Failed;
        const bool created = TwNamedMutex::create (lock.name, status) != nullptr;
        _exit (TwNamedMutex::exists (lock.name) && ! created && status == TwNamedMutex::Status::AccessDenied ? 0 : 1);
    }
    int result = 0;
    ASSERT_EQ (waitpid (child, &result, 0), child);
    EXPECT_TRUE (WIFEXITED (result) && WEXITSTATUS (result) == 0) << "exit status " << result;
    EXPECT_FALSE (TwNamedMutex::exists (lock.name)) << "its own account opens it, and nobody holds it";
}

// The lock files lie in a folder others may write (the shared temporary folder when there is no
// runtime folder): a link planted at a lock file's name is never followed, so nothing is made or
// opened where it leads.
TEST (TwNamedMutexLinux, ALinkAtALockFilesNameIsNotFollowed)
{
    testsupport::TempDir runtime;
    testsupport::TempDir outside;
    testsupport::ScopedEnvironment inRuntime ("XDG_RUNTIME_DIR", runtime.path());
    const std::string target = toUtf8 (outside / L"made-elsewhere");
    ASSERT_EQ (symlink (target.c_str(), toUtf8 (twRuntimeFilePath (L"TwTest-linked", L".lock")).c_str()), 0);
    TwNamedMutex::Status status = TwNamedMutex::Status::Created;
    EXPECT_EQ (TwNamedMutex::create (L"TwTest-linked", status), nullptr);
    EXPECT_NE (access (target.c_str(), F_OK), 0) << "the lock file was made where the link leads";
}
