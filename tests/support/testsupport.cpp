/*
 * Holds the test helpers that need no system calls of their own: scoped changes to the
 * environment, file writing, and polling for results of other programs. The scoped classes save
 * the earlier state when made and put it back when destroyed, so nested ones must end in reverse
 * order.
 */
#include "testsupport.h"

#include "twfile.h"
#include "twlog.h"
#include "twpath.h"

#include <chrono>
#include <thread>

namespace testsupport
{
std::wstring join (const std::wstring& folder, const std::wstring& name)
{
    return joinPath (folder, name);
}

std::wstring TempDir::operator/ (const std::wstring& relative) const
{
    return join (path_, relative);
}

TempDir::~TempDir()
{
    removeTree (path_);
}

// The earlier value is read in the initializer list, before the body overwrites it.
ScopedEnvironment::ScopedEnvironment (const std::string& name, const std::wstring& value) : name_ (name), earlier_ (environment (name))
{
    setEnvironment (name_, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    setEnvironment (name_, earlier_);
}

ScopedTemporaryFolder::ScopedTemporaryFolder (const std::wstring& folder)
{
    for (const std::string& name : temporaryFolderVariables())
    {
        // Saved before it is changed. Where several variables name the folder, all are pointed at
        // it, so their order of precedence does not matter.
        earlier_.emplace_back (name, environment (name));
        setEnvironment (name, folder);
    }
}

ScopedTemporaryFolder::~ScopedTemporaryFolder()
{
    for (const auto& [name, value] : earlier_)
        setEnvironment (name, value);
}

bool writeFile (const std::wstring& path, const std::string& bytes)
{
    TwFile file (path);
    if (! file.open (TwFile::kRead | TwFile::kWrite | TwFile::kTruncate))
        return false;
    // A short write counts as a failure.
    return file.write (bytes.data(), static_cast<int64_t> (bytes.size())) == static_cast<int64_t> (bytes.size());
}

bool waitForFile (const std::wstring& path, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // An empty file is not enough, as its writer may have created it and not yet filled it.
        if (pathExists (path) && ! readFile (path).empty())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    return false;
}

// The texts may stand anywhere in the log and in any order; an empty list succeeds at once. The
// log is searched before the deadline is checked, so even a timeout of 0 gets one look.
bool logMentions (const std::vector<std::string>& texts, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    for (;;)
    {
        const std::string log = readFile (TwLog::logFilePath());
        bool all = true;
        for (const std::string& text : texts)
            all = all && log.find (text) != std::string::npos;
        if (all)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
}

std::wstring helperProgram (const std::wstring& name)
{
    return join (programFolder(), name + executableSuffix());
}
} // namespace testsupport
