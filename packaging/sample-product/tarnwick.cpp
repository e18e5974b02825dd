// The sample product carried by the default payload. It plays the installed program as far as
// the installer can see it: while running it holds the product's two named mutexes and owns the
// tray window, and it exits when that window receives message 0x402. Like the real product it
// runs its browser from the newest version folder beside it, and ends the browser when it exits.
// It accepts "-auto" (started with the user's session).
#include "twmessageloop.h"
#include "twnamedmutex.h"
#include "twstring.h"
#include "twtraywindow.h"
#include "twversion.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

#if defined(_WIN32)
#include <windows.h>
#else
#include <climits>
#include <csignal>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{
const wchar_t* const kFirstMutex = L"SornetApp-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_acc";
const wchar_t* const kSecondMutex = L"tarnwick_9a3c5e71-2b8d-4e60-b1f4-7c05d2e8a693";
constexpr uint32_t kExitMessage = 0x402;

bool isNewer (const TwVersion& a, const TwVersion& b)
{
    return std::tie (a.major, a.minor, a.patch) > std::tie (b.major, b.minor, b.patch);
}

// A folder name that is a version ("1.7.4"), or 0.0.0.
TwVersion folderVersion (const std::wstring& name)
{
    try
    {
        return name.find_first_not_of (L"0123456789.") == std::wstring::npos ? parseVersion (name) : TwVersion {};
    }
    catch (const std::exception&)
    {
        return {};
    }
}

#if defined(_WIN32)
std::wstring ownFolder()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW (nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr (0, folder.rfind (L'\\'));
}

std::wstring newestVersionFolder (const std::wstring& base)
{
    WIN32_FIND_DATAW entry {};
    const HANDLE search = FindFirstFileW ((base + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    TwVersion newest;
    std::wstring name;
    do
    {
        const TwVersion version = folderVersion (entry.cFileName);
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && isNewer (version, newest))
            newest = version, name = entry.cFileName;
    } while (FindNextFileW (search, &entry));
    FindClose (search);
    return name.empty() ? name : base + L"\\" + name;
}

// The browser runs in a job that ends with this process, however it ends.
class Browser
{
public:
    explicit Browser (const std::wstring& folder)
    {
        job = CreateJobObjectW (nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject (job, JobObjectExtendedLimitInformation, &limits, sizeof (limits));

        std::wstring commandLine = L"\"" + folder + L"\\tarnwickbrowser.exe\"";
        STARTUPINFOW startup { sizeof (startup) };
        PROCESS_INFORMATION created {};
        if (CreateProcessW (nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, folder.c_str(), &startup, &created))
        {
            AssignProcessToJobObject (job, created.hProcess);
            ResumeThread (created.hThread);
            CloseHandle (created.hThread);
            process = created.hProcess;
        }
    }

    ~Browser()
    {
        if (process != nullptr)
        {
            TerminateProcess (process, 0);
            WaitForSingleObject (process, 5000);
            CloseHandle (process);
        }
        if (job != nullptr)
            CloseHandle (job);
    }

private:
    HANDLE job = nullptr;
    HANDLE process = nullptr;
};
#else
std::string narrowPath (const std::wstring& path)
{
    return toUtf8 (path);
}

std::wstring ownFolder()
{
    char path[PATH_MAX] = {};
    const ssize_t length = readlink ("/proc/self/exe", path, sizeof (path) - 1);
    const std::string folder (path, length > 0 ? static_cast<size_t> (length) : 0);
    return utf8ToWide (folder.substr (0, folder.rfind ('/')));
}

std::wstring newestVersionFolder (const std::wstring& base)
{
    DIR* directory = opendir (narrowPath (base).c_str());
    if (directory == nullptr)
        return {};
    TwVersion newest;
    std::wstring name;
    while (const dirent* entry = readdir (directory))
    {
        const std::wstring wideName = utf8ToWide (entry->d_name);
        const TwVersion version = folderVersion (wideName);
        if (entry->d_type == DT_DIR && isNewer (version, newest))
            newest = version, name = wideName;
    }
    closedir (directory);
    return name.empty() ? name : base + L"/" + name;
}

// The browser gets a termination signal when this process ends, however it ends.
class Browser
{
public:
    explicit Browser (const std::wstring& folder)
    {
        const std::string program = narrowPath (folder) + "/tarnwickbrowser";
        const std::string workingDirectory = narrowPath (folder);
        process = fork();
        if (process == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (chdir (workingDirectory.c_str()) == 0)
                execl (program.c_str(), program.c_str(), static_cast<char*> (nullptr));
            _exit (127);
        }
    }

    ~Browser()
    {
        if (process > 0)
        {
            kill (process, SIGTERM);
            waitpid (process, nullptr, 0);
        }
    }

private:
    pid_t process = -1;
};
#endif
} // namespace

int main()
{
    TwMessageLoop loop;

    TwNamedMutex::Status status {};
    const auto first = TwNamedMutex::create (kFirstMutex, status);
    const auto second = TwNamedMutex::create (kSecondMutex, status);
    if (first == nullptr || second == nullptr)
        return 0; // another copy runs

    const auto tray = TwTrayWindow::create (L"SystrayClass", L"TarnwickTray-1234567890", [&loop] (uint32_t message, uint64_t, int64_t) {
        if (message == kExitMessage)
            loop.postTask (std::make_shared<TwAsyncFunctionTask> ([&loop] { loop.quit (0); }));
    });
    if (tray == nullptr)
        return 1;

    std::unique_ptr<Browser> browser;
    if (const std::wstring versionFolder = newestVersionFolder (ownFolder()); ! versionFolder.empty())
        browser = std::make_unique<Browser> (versionFolder);

    return loop.run();
}
