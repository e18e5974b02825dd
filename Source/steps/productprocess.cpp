#include "productprocess.h"

#include "productfacts.h"
#include "systeminfo.h"
#include "twnamedmutex.h"
#include "twtraywindow.h"

#include <chrono>
#include <thread>

namespace
{
constexpr int kExitPolls = 3;
constexpr auto kExitPollInterval = std::chrono::milliseconds (500);
} // namespace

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
        std::this_thread::sleep_for (kExitPollInterval);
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
