// Linked only into test builds of the installer: with TW_KILL_AT_STEP=N in its environment the
// process ends itself at once, with no clean-up of any kind, right after the N-th change a
// deployment or a restore makes to the install folder, exactly as a kill at that moment would.
#include "deploymenttransaction.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <csignal>
#endif

namespace
{
uint32_t killAt = 0;

void killAtStep (uint32_t step)
{
    if (step != killAt)
        return;
#if defined(_WIN32)
    TerminateProcess (GetCurrentProcess(), 137);
#else
    raise (SIGKILL);
#endif
}

const bool installed = [] {
    const char* step = std::getenv ("TW_KILL_AT_STEP");
    killAt = step != nullptr ? static_cast<uint32_t> (std::strtoul (step, nullptr, 10)) : 0;
    if (killAt > 0)
        setDeploymentStepHook (killAtStep);
    return killAt > 0;
}();
} // namespace
