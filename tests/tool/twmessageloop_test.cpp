#include "twmessageloop.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
std::shared_ptr<TwTask> task (std::function<void()> function)
{
    return std::make_shared<AsyncFunctionTask> (std::move (function));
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

TEST (TwMessageLoop, TasksPostedFromOtherThreadsWakeTheLoop)
{
    onNewThread ([] {
        TwMessageLoop loop;
        std::vector<int> seen;
        std::thread poster ([&] {
            for (int i = 0; i < 100; ++i)
                loop.postTask (task ([&seen, i] { seen.push_back (i); }));
            loop.postTask (task ([&] { loop.quit (9); }));
        });
        EXPECT_EQ (loop.run(), 9);
        poster.join();
        ASSERT_EQ (seen.size(), 100u);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ (seen[static_cast<size_t> (i)], i);
    });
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
