#include "twthread.h"

#include "twmessageloop.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

TEST (TwThread, PostBeforeStartAndAfterStopIsRefused)
{
    TwThread thread;
    std::atomic<int> ran { 0 };
    EXPECT_FALSE (thread.postTask ([&] { ++ran; }));
    EXPECT_EQ (thread.threadId(), 0u);

    ASSERT_TRUE (thread.start());
    EXPECT_NE (thread.threadId(), 0u);
    EXPECT_TRUE (thread.isRunning());
    EXPECT_TRUE (thread.start()); // already running

    thread.stop();
    EXPECT_EQ (thread.threadId(), 0u);
    EXPECT_FALSE (thread.postTask ([&] { ++ran; }));
    EXPECT_EQ (ran, 0);
}

TEST (TwThread, TasksRunOnTheWorkerInPostingOrder)
{
    TwThread thread;
    ASSERT_TRUE (thread.start());

    const auto caller = std::this_thread::get_id();
    std::vector<int> order;
    std::atomic<bool> onWorker { true };
    for (int i = 0; i < 50; ++i)
        thread.postTask ([&, i] {
            if (std::this_thread::get_id() == caller || TwMessageLoop::current() == nullptr)
                onWorker = false;
            order.push_back (i);
        });
    thread.stop();

    EXPECT_TRUE (onWorker);
    ASSERT_EQ (order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ (order[static_cast<size_t> (i)], i);
}

TEST (TwThread, TasksFromSeveralThreadsRunOneAtATimeInEachPostersOrder)
{
    TwThread worker;
    ASSERT_TRUE (worker.start());

    constexpr int kPosters = 4;
    constexpr int kTasks = 500;
    std::map<int, std::vector<int>> seen; // touched by the worker only
    std::atomic<int> active { 0 };
    std::atomic<bool> overlapped { false };

    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back ([&, p] {
            for (int i = 0; i < kTasks; ++i)
                EXPECT_TRUE (worker.postTask ([&, p, i] {
                    if (++active != 1)
                        overlapped = true;
                    seen[p].push_back (i);
                    --active;
                }));
        });
    for (auto& poster : posters)
        poster.join();
    worker.stop();

    EXPECT_FALSE (overlapped);
    for (int p = 0; p < kPosters; ++p)
    {
        ASSERT_EQ (seen[p].size(), static_cast<size_t> (kTasks));
        for (int i = 0; i < kTasks; ++i)
            EXPECT_EQ (seen[p][static_cast<size_t> (i)], i);
    }
}

TEST (TwThread, StopRunsEveryTaskPostedBeforeIt)
{
    TwThread thread;
    ASSERT_TRUE (thread.start());

    std::atomic<int> ran { 0 };
    std::atomic<bool> release { false };
    thread.postTask ([&] {
        while (! release)
            std::this_thread::yield();
    });
    for (int i = 0; i < 10; ++i)
        thread.postTask ([&] {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            ++ran;
        });

    std::thread stopper ([&] { thread.stop(); });
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    release = true;
    stopper.join();
    EXPECT_EQ (ran, 10);
}

TEST (TwThread, ATaskPostedBehindTheQuitIsNotRun)
{
    TwThread thread;
    ASSERT_TRUE (thread.start());

    std::atomic<bool> lateRan { false };
    std::atomic<bool> release { false };
    // Hold the worker so that the stop's quit and the late task land in one batch.
    thread.postTask ([&] {
        while (! release)
            std::this_thread::yield();
    });
    std::thread stopper ([&] { thread.stop(); });
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    thread.postTask ([&] { lateRan = true; });
    release = true;
    stopper.join();
    EXPECT_FALSE (lateRan);
}

namespace
{
class HookedThread : public TwThread
{
public:
    ~HookedThread() override { stop(); }

    std::atomic<int> starts { 0 };
    std::atomic<int> exits { 0 };
    std::atomic<int32_t> exitCode { -1 };
    TwMessageLoop* loopAtStart = nullptr;

protected:
    void onThreadStart() override
    {
        loopAtStart = TwMessageLoop::current();
        ++starts;
    }
    int32_t runLoop() override
    {
        exitCode = TwThread::runLoop();
        return exitCode;
    }
    void onThreadExit() override { ++exits; }
};
} // namespace

TEST (TwThread, HooksRunOnTheWorkerAroundTheLoop)
{
    HookedThread thread;
    ASSERT_TRUE (thread.start());
    EXPECT_EQ (thread.starts, 1);
    EXPECT_NE (thread.loopAtStart, nullptr);
    thread.stop();
    EXPECT_EQ (thread.exits, 1);
    EXPECT_EQ (thread.exitCode, 0);
}

TEST (TwThread, PlatformQuitMessageOnTheWorkerEndsItsLoopWithThatCode)
{
    HookedThread thread;
    ASSERT_TRUE (thread.start());
    thread.postTask ([] { twPostQuitMessage (17); });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    while (thread.isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    EXPECT_FALSE (thread.isRunning());
    EXPECT_EQ (thread.exitCode, 17);
    EXPECT_FALSE (thread.postTask ([] {}));
    thread.stop(); // the thread has ended on its own; stop only releases it
    EXPECT_EQ (thread.exits, 1);
}

TEST (TwThread, DestroyingAThreadThatNeverStartedReturnsAtOnce)
{
    auto thread = std::make_unique<TwThread>();
    thread->stop();
    thread.reset();
}

TEST (TwThread, DestructorStopsARunningThread)
{
    std::atomic<int> ran { 0 };
    {
        TwThread thread;
        ASSERT_TRUE (thread.start());
        for (int i = 0; i < 3; ++i)
            thread.postTask ([&] { ++ran; });
    }
    EXPECT_EQ (ran, 3);
}
