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

// Plays the running product: its two mutexes, and a tray window (on a thread of its own) that
// notes the exit request. The product lets its mutexes go when the test says (leave()).
class FakeProduct
{
public:
    explicit FakeProduct (bool withTray) : first (hold (product::kProductMutexFirst)), second (hold (product::kProductMutexSecond))
    {
        if (! withTray)
            return;
        owner_.start();
        std::atomic<bool> created { false };
        owner_.postTask ([this, &created] {
            tray_ = TwTrayWindow::create (product::kProductTrayClass, product::kProductTrayTitle, [this] (uint32_t message, uint64_t, int64_t) {
                if (message == product::kProductExitMessage)
                    asked_ = true;
            });
            created = true;
        });
        while (! created)
            std::this_thread::yield();
    }

    ~FakeProduct()
    {
        owner_.postTask ([this] { tray_.reset(); });
        owner_.stop();
    }

    // Whether the exit request has arrived, waiting for it up to ten seconds.
    bool wasAsked() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! asked_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        return asked_;
    }

    void leave()
    {
        first.reset();
        second.reset();
    }

    std::unique_ptr<TwNamedMutex> first;
    std::unique_ptr<TwNamedMutex> second;

private:
    TwThread owner_;
    std::unique_ptr<TwTrayWindow> tray_;
    std::atomic<bool> asked_ { false };
};

// The waits between the polls, counted instead of taken; at the wait numbered leaveAtWait the
// product (once it has been asked) lets go.
std::atomic<int> waits { 0 };
int leaveAtWait = 0;
FakeProduct* leaving = nullptr;

void countedWait (int)
{
    if (++waits == leaveAtWait && leaving != nullptr && leaving->wasAsked())
        leaving->leave();
}

int waitsOf (const std::function<void()>& action, FakeProduct* product = nullptr, int leaveAt = 0)
{
    waits = 0;
    leaving = product;
    leaveAtWait = leaveAt;
    setProductPollWait (countedWait);
    action();
    setProductPollWait (nullptr);
    leaving = nullptr;
    return waits;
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

TEST (ProductProcess, AProductAskedToExitIsSeenGoneAtThePollAfterItLeaves)
{
    FakeProduct running (true);
    ASSERT_TRUE (isProductRunning());
    bool stopped = false;
    // Running at the first and second polls, gone after the second wait.
    EXPECT_EQ (waitsOf ([&] { stopped = tryStopProductSilently(); }, &running, 2), 2);
    EXPECT_TRUE (running.wasAsked());
    EXPECT_TRUE (stopped);
    EXPECT_FALSE (isProductRunning());
}

TEST (ProductProcess, WithoutATrayWindowNothingIsAskedAndNothingWaited)
{
    FakeProduct running (false);
    bool stopped = true;
    EXPECT_EQ (waitsOf ([&] { stopped = tryStopProductSilently(); }), 0);
    EXPECT_FALSE (stopped);
}

TEST (ProductProcess, AProductThatStaysGivesUpAfterThreePolls)
{
    FakeProduct running (true);
    bool stopped = true;
    EXPECT_EQ (waitsOf ([&] { stopped = tryStopProductSilently(); }), 3);
    EXPECT_FALSE (stopped);
}

TEST (ProductProcess, ASixtyFourBitBuildIsOnASixtyFourBitSystem)
{
    EXPECT_TRUE (is64BitSystem());
}
