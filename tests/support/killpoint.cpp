// Linked only into test builds of the installer: with TW_KILL_AT_STEP=N in its environment the
// process ends itself at once, with no clean-up of any kind, right after the N-th change a
// deployment or a restore makes to the install folder, exactly as a kill at that moment would.
// With TW_HOLD_AT_STEP=N and TW_HOLD_UNTIL=<file> it waits after that change instead, until the
// file exists: a test then acts while the deployment is known to be under way. With
// TW_HOLD_AT_NEW_JOURNAL=<install folder> instead of the step, it waits after the first change
// that leaves a journal there which was not there at its start: the journal of its own deployment,
// written once it has recovered what earlier runs left, so that a test sees that recovery's result.
// With TW_REFUSE_WORKER set, the install worker's thread does not start, as when the system gives
// the process no more threads (the build links the installer's call of TwThread::start here).
#include "deploymenttransaction.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#endif

namespace
{
uint32_t killAt = 0;
uint32_t holdAt = 0;
const char* holdUntil = nullptr;
const char* journalFolder = nullptr;
std::set<std::string> journalsAtStart;

// The names of the deployment journals in the folder.
std::set<std::string> journalsIn (const char* folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator (folder, error))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind (".tarnwick-install_", 0) == 0 && name.size() > 8 && name.compare (name.size() - 8, 8, ".journal") == 0)
            names.insert (name);
    }
    return names;
}

bool aNewJournal()
{
    for (const std::string& name : journalsIn (journalFolder))
        if (journalsAtStart.count (name) == 0)
            return true;
    return false;
}

bool fileExists (const char* path)
{
    std::FILE* file = std::fopen (path, "r");
    if (file == nullptr)
        return false;
    std::fclose (file);
    return true;
}

void atStep (uint32_t step)
{
    if (journalFolder != nullptr && aNewJournal())
    {
        journalFolder = nullptr;
        while (! fileExists (holdUntil))
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    if (step == holdAt)
    {
        while (! fileExists (holdUntil))
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    if (step != killAt)
        return;
#if defined(_WIN32)
    TerminateProcess (GetCurrentProcess(), 137);
#else
    raise (SIGKILL);
#endif
}

uint32_t stepFromEnvironment (const char* name)
{
    const char* step = std::getenv (name);
    return step != nullptr ? static_cast<uint32_t> (std::strtoul (step, nullptr, 10)) : 0;
}

const bool installed = [] {
    killAt = stepFromEnvironment ("TW_KILL_AT_STEP");
    holdUntil = std::getenv ("TW_HOLD_UNTIL");
    holdAt = holdUntil != nullptr ? stepFromEnvironment ("TW_HOLD_AT_STEP") : 0;
    journalFolder = holdUntil != nullptr ? std::getenv ("TW_HOLD_AT_NEW_JOURNAL") : nullptr;
    if (journalFolder != nullptr)
        journalsAtStart = journalsIn (journalFolder);
    const bool hooked = killAt > 0 || holdAt > 0 || journalFolder != nullptr;
    if (hooked)
        setDeploymentStepHook (atStep);
    return hooked;
}();
} // namespace

class TwThread;
extern "C" bool __real__ZN8TwThread5startEv (TwThread* self);
extern "C" bool __wrap__ZN8TwThread5startEv (TwThread* self)
{
    if (std::getenv ("TW_REFUSE_WORKER") != nullptr)
        return false;
    return __real__ZN8TwThread5startEv (self);
}
