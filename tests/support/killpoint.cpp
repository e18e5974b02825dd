// Linked only into test builds of the installer: with TW_KILL_AT_STEP=N in its environment the
// process ends itself at once, with no clean-up of any kind, right after the N-th change a
// deployment or a restore makes to the install folder, exactly as a kill at that moment would.
// With TW_HOLD_AT_STEP=N and TW_HOLD_UNTIL=<file> it waits after that change instead, until the
// file exists: a test then acts while the deployment is known to be under way.
#include "deploymenttransaction.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    if (killAt > 0 || holdAt > 0)
        setDeploymentStepHook (atStep);
    return killAt > 0 || holdAt > 0;
}();
} // namespace
