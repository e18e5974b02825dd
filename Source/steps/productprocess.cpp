/*
 * Tells whether the product runs by its named mutexes and asks it to leave with a message to its
 * tray window. The request gives no verdict, so both callers look at the mutexes again afterwards.
 */
#include "productprocess.h"

#include "productfacts.h"
#include "systeminfo.h"
#include "twnamedmutex.h"
#include "twtraywindow.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// Three polls 500 ms apart: the product gets about 1.5 seconds to leave.
constexpr int kExitPolls = 3;
constexpr int kExitPollIntervalMs = 500;

std::atomic<ProductPollWait> pollWait { nullptr };

void waitBetweenPolls()
{
    if (const ProductPollWait wait = pollWait.load())
        wait (kExitPollIntervalMs);
    else
        std::this_thread::sleep_for (std::chrono::milliseconds (kExitPollIntervalMs));
}
} // namespace

// Null brings back the ordinary sleep.
void setProductPollWait (ProductPollWait wait)
{
    pollWait = wait;
}

bool is64BitSystem()
{
    return isSixtyFourBitWindows();
}

bool isProductRunning()
{
    return TwNamedMutex::exists (product::kProductMutexFirst) && TwNamedMutex::exists (product::kProductMutexSecond);
}

void askProductToExit()
{
    if (! TwTrayWindow::post (product::kProductTrayClass, product::kProductTrayTitle, product::kProductExitMessage, 0, 0))
        return;

    for (int poll = 0; poll < kExitPolls; ++poll)
    {
        if (! isProductRunning())
            return;
        waitBetweenPolls();
    }
}

bool confirmProductStopped (IProductStopPrompts& prompts)
{
    if (! is64BitSystem())
    {
        prompts.warnThirtyTwoBitSystem();
        return false;
    }

    askProductToExit();
    // The exit message is not sent again: each retry only looks once more, until the product is
    // gone or the user gives up.
    while (isProductRunning())
        if (! prompts.askRetryWhileProductRuns())
            return false;
    return true;
}

bool tryStopProductSilently()
{
    askProductToExit();
    return ! isProductRunning();
}
