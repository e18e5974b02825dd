#include "twthread.h"

#include "twmessageloop.h"

#include <algorithm>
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

namespace
{
// One poster's side of a many-poster run: what postTask() answered for each of its tasks, how
// many of them were confirmed queued before the stop began, and the sequence numbers the worker
// ran (written by the worker only, read after the worker ended).
struct PosterRecord
{
    std::vector<char> accepted;
    int confirmedBeforeStop = 0;
    std::vector<int> ran;
};
} // namespace

// Many threads post thousands of tasks to one worker, in one round after all posts (every task
// runs) and in rounds where half of each poster's tasks are posted while the worker is being
// stopped. Every task posted before the stop began runs exactly once, each poster's tasks run in
// its posting order and never overlap, a task accepted behind the stop's quit is released unrun,
// posts after the stop returned are refused, and every task is released in the end.
TEST (TwThread, ManyPostersTasksRunOnceInEachPostersOrderAlsoWhileStopping)
{
    constexpr int kPosters = 16;
    constexpr int kTasks = 250;
    // lead: how many tasks of the second halves are confirmed queued before the stop begins;
    // -1: the stop comes after every post.
    for (const int lead : { -1, 0, 300, 1000, 1900 })
    {
        SCOPED_TRACE ("lead " + std::to_string (lead));
        const bool stopWhilePosting = lead >= 0;
        TwThread worker;
        ASSERT_TRUE (worker.start());

        const auto token = std::make_shared<int> (0); // held by every task
        std::vector<PosterRecord> records (kPosters);
        std::atomic<int> active { 0 };
        std::atomic<bool> overlapped { false };
        std::atomic<bool> go { false };
        std::atomic<int> halfwayPosters { 0 };
        std::atomic<int> finishedPosters { 0 };
        std::atomic<int> acceptedTotal { 0 };
        std::atomic<bool> secondHalves { false };
        std::atomic<bool> gateOpen { false };
        std::atomic<bool> stopBegun { false };
        std::atomic<bool> stopDone { false };
        std::atomic<int> refusedAfterStop { 0 };
        std::atomic<int> lateRan { 0 };

        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p)
            posters.emplace_back ([&, p] {
                PosterRecord& record = records[static_cast<size_t> (p)];
                record.accepted.assign (kTasks, 0);
                while (! go)
                    std::this_thread::yield();
                for (int i = 0; i < kTasks; ++i)
                {
                    if (stopWhilePosting && i == kTasks / 2)
                    {
                        // The second halves race the stop.
                        ++halfwayPosters;
                        while (! secondHalves)
                            std::this_thread::yield();
                    }
                    const bool afterStop = stopDone;
                    const bool accepted = worker.postTask ([&, p, i, token] {
                        if (++active != 1)
                            overlapped = true;
                        for (volatile int spin = 0; spin < 200; spin = spin + 1)
                        {}
                        records[static_cast<size_t> (p)].ran.push_back (i);
                        --active;
                    });
                    record.accepted[static_cast<size_t> (i)] = accepted;
                    acceptedTotal += accepted ? 1 : 0;
                    if (stopWhilePosting && i >= kTasks / 2)
                        std::this_thread::yield(); // let the stop in among the posts
                    if (accepted && ! stopBegun)
                        record.confirmedBeforeStop = i + 1;
                    if (afterStop)
                        EXPECT_FALSE (accepted) << "poster " << p << " task " << i << " posted after the stop";
                }
                ++finishedPosters;
                while (! stopDone)
                    std::this_thread::yield();
                if (! worker.postTask ([&, token] { ++lateRan; }))
                    ++refusedAfterStop;
            });

        // While posting races the stop, the worker is held at first, so that tasks pile up ahead
        // of the quit and posts land behind it while the worker still runs.
        if (stopWhilePosting)
            EXPECT_TRUE (worker.postTask ([&] {
                while (! gateOpen)
                    std::this_thread::yield();
            }));
        go = true;
        std::atomic<int>& readyPosters = stopWhilePosting ? halfwayPosters : finishedPosters;
        while (readyPosters < kPosters)
            std::this_thread::yield();
        secondHalves = true;
        while (stopWhilePosting && acceptedTotal < kPosters * kTasks / 2 + lead)
            std::this_thread::yield();
        stopBegun = true;
        std::thread stopper ([&] { worker.stop(); });
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
        gateOpen = true;
        stopper.join();
        stopDone = true;
        for (auto& poster : posters)
            poster.join();

        EXPECT_FALSE (overlapped);
        EXPECT_EQ (refusedAfterStop, kPosters);
        EXPECT_EQ (lateRan, 0);
        EXPECT_EQ (token.use_count(), 1) << "tasks left unreleased";
        int ranTotal = 0;
        for (int p = 0; p < kPosters; ++p)
        {
            const PosterRecord& record = records[static_cast<size_t> (p)];
            // Once refused, always refused: the accepted tasks are a prefix.
            const auto firstRefused = std::find (record.accepted.begin(), record.accepted.end(), 0);
            const int acceptedCount = static_cast<int> (firstRefused - record.accepted.begin());
            EXPECT_EQ (std::count (firstRefused, record.accepted.end(), 1), 0) << "poster " << p;

            // What ran is the poster's first tasks, each once, in order: a task behind the quit
            // is dropped, and so is everything the poster queued after it.
            const int ranCount = static_cast<int> (record.ran.size());
            for (int i = 0; i < ranCount; ++i)
                ASSERT_EQ (record.ran[static_cast<size_t> (i)], i) << "poster " << p;
            EXPECT_LE (ranCount, acceptedCount) << "poster " << p;
            EXPECT_GE (ranCount, record.confirmedBeforeStop) << "poster " << p;
            EXPECT_GE (record.confirmedBeforeStop, stopWhilePosting ? kTasks / 2 : kTasks) << "poster " << p;
            ranTotal += ranCount;
        }
        if (! stopWhilePosting)
            EXPECT_EQ (ranTotal, kPosters * kTasks);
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

    // The quit is queued while the worker is held, behind the ten tasks.
    thread.requestStop();
    release = true;
    thread.stop();
    EXPECT_EQ (ran, 10);
}

TEST (TwThread, ATaskPostedBehindTheQuitIsNotRun)
{
    TwThread thread;
    ASSERT_TRUE (thread.start());

    std::atomic<bool> lateRan { false };
    std::atomic<bool> release { false };
    // Hold the worker so that the quit and the late task land in one batch.
    thread.postTask ([&] {
        while (! release)
            std::this_thread::yield();
    });
    thread.requestStop();
    thread.postTask ([&] { lateRan = true; });
    release = true;
    thread.stop();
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

TEST (TwThread, StoppingOrDestroyingAThreadThatNeverStartedReturnsAtOnceAndLeavesItStartable)
{
    auto thread = std::make_unique<TwThread>();
    thread->stop();
    EXPECT_FALSE (thread->isRunning());
    EXPECT_EQ (thread->threadId(), 0u);
    thread.reset();

    // A stop before the start does not keep the thread from starting and running tasks.
    TwThread later;
    later.stop();
    ASSERT_TRUE (later.start());
    std::atomic<bool> ran { false };
    EXPECT_TRUE (later.postTask ([&] { ran = true; }));
    later.stop();
    EXPECT_TRUE (ran);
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
