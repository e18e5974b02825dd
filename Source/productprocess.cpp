/*
 * Finds a running copy of the product by its named mutexes and gets it to exit before files are
 * changed. Both ways of stopping it first post the exit message to its tray window and wait
 * briefly; one then asks the user until the product is gone or the user cancels, the other just
 * reports the outcome.
 */
#include "productprocess.h"

#include "messagebox.h"
#include "systeminfo.h"
#include "twnamedmutex.h"
#include "twtraywindow.h"

#include <chrono>
#include <thread>

const wchar_t* const kProductMutexFirst = L"SornetApp-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_acc";
const wchar_t* const kProductMutexSecond = L"tarnwick_9a3c5e71-2b8d-4e60-b1f4-7c05d2e8a693";
const wchar_t* const kProductTrayClass = L"SystrayClass";
const wchar_t* const kProductTrayTitle = L"TarnwickTray-1234567890";

namespace
{
constexpr int kExitPolls = 3;
constexpr auto kExitPollInterval = std::chrono::milliseconds (500);

const wchar_t* const kCaption = L"Varnholt";
const wchar_t* const k32BitMessage = L"\u5f53\u524d\u64cd\u4f5c\u7cfb\u7edf\u4e3a32\u4f4d\u7cfb\u7edf\uff0c\u8bf7\u5347\u7ea7\u523064\u4f4d\u7cfb\u7edf\u624d\u80fd\u6b63\u5e38\u5b89\u88c5";
const wchar_t* const kStillRunningMessage = L"\u8bf7\u9000\u51faVarnholt\u76f8\u5173\u8fdb\u7a0b\u540e\u91cd\u8bd5";
} // namespace

bool is64BitSystem()
{
    return isSixtyFourBitWindows();
}

bool isProductRunning()
{
    // Both mutexes must exist; one alone does not count as a running product.
    return TwNamedMutex::exists (kProductMutexFirst) && TwNamedMutex::exists (kProductMutexSecond);
}

void askProductToExit()
{
    // If the message could not be posted there is nothing to wait for.
    if (! TwTrayWindow::post (kProductTrayClass, kProductTrayTitle, kProductExitMessage, 0, 0))
        return;

    // Waits 3 x 500 ms, 1.5 s at most. The state is not checked after the last sleep, so callers
    // ask isProductRunning themselves.
    for (int poll = 0; poll < kExitPolls; ++poll)
    {
        if (! isProductRunning())
            return;
        std::this_thread::sleep_for (kExitPollInterval);
    }
}

bool confirmProductStopped (void* parentWindow)
{
    if (! is64BitSystem())
    {
        showWarningMessage (parentWindow, kCaption, k32BitMessage);
        return false;
    }

    askProductToExit();
    // Retry only looks again; the exit message is not posted a second time.
    while (isProductRunning())
        if (! askRetryOrCancel (parentWindow, kCaption, kStillRunningMessage))
            return false;
    return true;
}

bool tryStopProductSilently()
{
    askProductToExit();
    return ! isProductRunning();
}
