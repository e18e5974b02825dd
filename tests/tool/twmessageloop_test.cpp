#include "twmessageloop.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
std::shared_ptr<TwTask> task (std::function<void()> function)
{
    return std::make_shared<TwAsyncFunctionTask> (std::move (function));
}

// Runs body on a fresh thread, which has its own message queue.
void onNewThread (const std::function<void()>& body)
{
    std::thread thread (body);
    thread.join();
}
} // namespace

TEST (TwMessageLoop, BindsToTheConstructingThread)
{
    onNewThread ([] {
        EXPECT_EQ (TwMessageLoop::current(), nullptr);
        {
            TwMessageLoop loop;
            EXPECT_EQ (TwMessageLoop::current(), &loop);
            onNewThread ([] { EXPECT_EQ (TwMessageLoop::current(), nullptr); });
        }
        EXPECT_EQ (TwMessageLoop::current(), nullptr);
    });
}

TEST (TwMessageLoop, RunsTasksInOrderUntilQuitAndCanRunAgain)
{
    onNewThread ([] {
        TwMessageLoop loop;
        std::vector<int> order;
        for (int i = 0; i < 5; ++i)
            loop.postTask (task ([&order, i] { order.push_back (i); }));
        loop.postTask (task ([&loop] { loop.quit (3); }));
        EXPECT_EQ (loop.run(), 3);
        EXPECT_EQ (order, (std::vector<int> { 0, 1, 2, 3, 4 }));

        loop.postTask (task ([&loop] { loop.quit (4); }));
        EXPECT_EQ (loop.run(), 4);
    });
}

TEST (TwMessageLoop, ATaskThatQuitsDropsTheRestOfItsBatch)
{
    onNewThread ([] {
        TwMessageLoop loop;
        int ran = 0;
        auto counted = std::make_shared<int> (0);
        loop.postTask (task ([&] { ++ran; }));
        loop.postTask (task ([&] { loop.quit (0); }));
        loop.postTask (task ([&, counted] { ++ran; }));
        EXPECT_EQ (counted.use_count(), 2);
        loop.run();
        EXPECT_EQ (ran, 1);
        EXPECT_EQ (counted.use_count(), 1); // the dropped task was released
    });
}

// Many threads post thousands of tasks to a loop running on its own thread. Half way through,
// a quit is posted while the posters go on; the loop is then run again, and quit once more after
// every post. Each poster's tasks run one at a time, each at most once and in posting order; every
// task posted before the first quit runs; what is missing is one run of a poster's tasks, those
// taken from the queue behind the quit before the first run returned; every task is released in
// the end.
TEST (TwMessageLoop, TasksFromManyPostersRunOnceInEachPostersOrderAcrossAQuit)
{
    constexpr int kPosters = 16;
    constexpr int kTasks = 250;
    for (const bool slowTasks : { false, true })
    {
        SCOPED_TRACE (slowTasks ? "slow tasks" : "quick tasks");
        const auto token = std::make_shared<int> (0); // held by every task
        std::vector<std::vector<int>> ran (kPosters); // touched by the loop's thread only
        std::vector<int> confirmedBeforeQuit (kPosters, 0);
        std::atomic<int> active { 0 };
        std::atomic<bool> overlapped { false };
        std::atomic<TwMessageLoop*> published { nullptr };
        std::atomic<int> halfwayPosters { 0 };
        std::atomic<bool> quitBegun { false };
        std::atomic<bool> firstRunEnded { false };
        int32_t firstCode = -1;
        int32_t secondCode = -1;

        std::thread loopThread ([&] {
            TwMessageLoop loop;
            published = &loop;
            firstCode = loop.run();
            firstRunEnded = true;
            secondCode = loop.run();
        });
        while (published == nullptr)
            std::this_thread::yield();
        TwMessageLoop& loop = *published;

        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p)
            posters.emplace_back ([&, p] {
                for (int i = 0; i < kTasks; ++i)
                {
                    if (i == kTasks / 2)
                    {
                        ++halfwayPosters;
                        std::this_thread::yield();
                    }
                    loop.postTask (task ([&, p, i, token] {
                        if (++active != 1)
                            overlapped = true;
                        if (slowTasks)
                            for (volatile int spin = 0; spin < 500; spin = spin + 1)
                            {}
                        ran[static_cast<size_t> (p)].push_back (i);
                        --active;
                    }));
                    if (! quitBegun)
                        confirmedBeforeQuit[static_cast<size_t> (p)] = i + 1;
                }
            });

        while (halfwayPosters < kPosters)
            std::this_thread::yield();
        quitBegun = true;
        loop.postTask (task ([&loop] { loop.quit (1); }));
        for (auto& poster : posters)
            poster.join();
        // A task posted while the first run is still quitting may be dropped with the rest.
        while (! firstRunEnded)
            std::this_thread::yield();
        loop.postTask (task ([&loop] { loop.quit (2); }));
        loopThread.join();

        EXPECT_EQ (firstCode, 1);
        EXPECT_EQ (secondCode, 2);
        EXPECT_FALSE (overlapped);
        EXPECT_EQ (token.use_count(), 1) << "tasks left unreleased";
        for (int p = 0; p < kPosters; ++p)
        {
            const std::vector<int>& seen = ran[static_cast<size_t> (p)];
            // seen is 0 .. a-1 followed by b .. kTasks-1, with a >= what was confirmed before the quit.
            size_t a = 0;
            while (a < seen.size() && seen[a] == static_cast<int> (a))
                ++a;
            EXPECT_GE (static_cast<int> (a), confirmedBeforeQuit[static_cast<size_t> (p)]) << "poster " << p;
            EXPECT_GE (confirmedBeforeQuit[static_cast<size_t> (p)], kTasks / 2) << "poster " << p;
            const int b = kTasks - static_cast<int> (seen.size() - a);
            for (size_t k = a; k < seen.size(); ++k)
                ASSERT_EQ (seen[k], b + static_cast<int> (k - a)) << "poster " << p << ": a task ran twice, late or out of order";
        }
    }
}

TEST (TwMessageLoop, PlatformQuitMessageEndsTheLoopAndIsPostedAgain)
{
    onNewThread ([] {
        TwMessageLoop loop;
        loop.postTask (task ([] { twPostQuitMessage (42); }));
        EXPECT_EQ (loop.run(), 42);
        // The quit message was left for an enclosing loop: running again ends at once with it.
        EXPECT_EQ (loop.run(), 42);
    });
}

TEST (TwMessageLoop, QueuedTasksAreReleasedUnrunWhenTheLoopIsDestroyed)
{
    auto counted = std::make_shared<int> (0);
    bool ran = false;
    onNewThread ([&] {
        TwMessageLoop loop;
        loop.postTask (task ([&ran, counted] { ran = true; }));
    });
    EXPECT_FALSE (ran);
    EXPECT_EQ (counted.use_count(), 1);
}
