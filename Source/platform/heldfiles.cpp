/*
 * Repeats a file call, sleeping between tries, for as long as isHeldFileError takes its failure
 * for a passing hold.
 */
#include "heldfiles.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
constexpr int kFirstWaitMs = 50;
constexpr int kLongestWaitMs = 1000;
constexpr int kTotalWaitMs = 6000;
} // namespace

uint32_t retryWhileHeld (bool justWritten, const std::function<uint32_t()>& attempt)
{
    int waited = 0;
    int wait = kFirstWaitMs;
    for (;;)
    {
        const uint32_t code = attempt();
        // Tested before each sleep, so waits of 50, 100, 200, 400, 800 and five of 1000 ms add up
        // to 6550 ms, with eleven attempts at most.
        if (code == 0 || ! isHeldFileError (code, justWritten) || waited >= kTotalWaitMs)
            return code;
        std::this_thread::sleep_for (std::chrono::milliseconds (wait));
        waited += wait;
        wait = std::min (wait * 2, kLongestWaitMs);
    }
}
