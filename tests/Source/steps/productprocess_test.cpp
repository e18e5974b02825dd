#include "productprocess.h"

#include "productfacts.h"
#include "twnamedmutex.h"
#include "twthread.h"
#include "twtraywindow.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace
{
std::unique_ptr<TwNamedMutex> hold (const wchar_t* name)
{
    TwNamedMutex::Status status = TwNamedMutex::Status::Failed;
    return TwNamedMutex::create (name, status);
}

// Plays the running product: its two mutexes, and a tray window (on a thread of its own) that lets
// the mutexes go a while after the exit request.
class FakeProduct
{
public:
    FakeProduct (bool withTray, int exitDelayMs) : first (hold (product::kProductMutexFirst)), second (hold (product::kProductMutexSecond))
    {
        if (! withTray)
            return;
        owner.start();
        std::atomic<bool> created { false };
        owner.postTask ([this, exitDelayMs, &created] {
            tray = TwTrayWindow::create (product::kProductTrayClass, product::kProductTrayTitle, [this, exitDelayMs] (uint32_t message, uint64_t, int64_t) {
                if (message == product::kProductExitMessage && ! exiting.exchange (true))
                    exiter = std::thread ([this, exitDelayMs] {
                        std::this_thread::sleep_for (std::chrono::milliseconds (exitDelayMs));
                        first.reset();
                        second.reset();
                    });
            });
            created = true;
        });
        while (! created)
            std::this_thread::yield();
    }

    ~FakeProduct()
    {
        if (exiter.joinable())
            exiter.join();
        owner.postTask ([this] { tray.reset(); });
        owner.stop();
    }

    std::unique_ptr<TwNamedMutex> first;
    std::unique_ptr<TwNamedMutex> second;

private:
    TwThread owner;
    std::unique_ptr<TwTrayWindow> tray;
    std::atomic<bool> exiting { false };
    std::thread exiter;
};

double secondsOf (const std::function<void()>& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

TEST (ProductProcess, RunningOnlyWhileBothMutexesExist)
{
    EXPECT_FALSE (isProductRunning());
    {
        auto first = hold (product::kProductMutexFirst);
        EXPECT_FALSE (isProductRunning());
    }
    {
        auto second = hold (product::kProductMutexSecond);
        EXPECT_FALSE (isProductRunning());
    }
    {
        auto first = hold (product::kProductMutexFirst);
        auto second = hold (product::kProductMutexSecond);
        EXPECT_TRUE (isProductRunning());
    }
    EXPECT_FALSE (isProductRunning());
    EXPECT_TRUE (tryStopProductSilently());
}

TEST (ProductProcess, AProductThatLeavesAfter700msIsSeenGoneAtTheSecondPoll)
{
    FakeProduct running (true, 700);
    ASSERT_TRUE (isProductRunning());
    bool stopped = false;
    const double waited = secondsOf ([&] { stopped = tryStopProductSilently(); });
    EXPECT_TRUE (stopped);
    EXPECT_FALSE (isProductRunning());
    EXPECT_GE (waited, 0.9); // two polls half a second apart
}

TEST (ProductProcess, WithoutATrayWindowNothingIsAskedAndNothingWaited)
{
    FakeProduct running (false, 0);
    bool stopped = true;
    const double waited = secondsOf ([&] { stopped = tryStopProductSilently(); });
    EXPECT_FALSE (stopped);
    EXPECT_LT (waited, 0.4);
}

TEST (ProductProcess, AProductThatStaysGivesUpAfterThreePolls)
{
    FakeProduct running (true, 3000);
    bool stopped = true;
    const double waited = secondsOf ([&] { stopped = tryStopProductSilently(); });
    EXPECT_FALSE (stopped);
    EXPECT_GE (waited, 1.4);
}

TEST (ProductProcess, ASixtyFourBitBuildIsOnASixtyFourBitSystem)
{
    EXPECT_TRUE (is64BitSystem());
}
