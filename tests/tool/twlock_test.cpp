#include "twlock.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

TEST (TwLock, IsRecursiveForItsOwner)
{
    TwLock lock;
    lock.lock();
    lock.lock();
    lock.unlock();
    lock.unlock();

    // Free again: another thread can take it.
    bool taken = false;
    std::thread other ([&] {
        std::lock_guard<TwLock> guard (lock);
        taken = true;
    });
    other.join();
    EXPECT_TRUE (taken);
}

// Many threads contend for one lock, some entering it again while they hold it: one holder at a
// time, and no update lost.
TEST (TwLock, ExcludesManyContendingThreadsAlsoWhenEnteredAgain)
{
    constexpr int kThreads = 16;
    constexpr int kRounds = 5000;
    TwLock lock;
    long counter = 0;
    int holders = 0; // guarded by the lock
    std::atomic<bool> overlapped { false };
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back ([&, t] {
            while (! go)
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i)
            {
                std::lock_guard<TwLock> guard (lock);
                if (++holders != 1)
                    overlapped = true;
                const long seen = counter;
                if (t % 2 == 1)
                {
                    // Entered again by its holder: still exclusive.
                    std::lock_guard<TwLock> again (lock);
                    counter = seen + 1;
                }
                else
                {
                    counter = seen + 1;
                }
                --holders;
            }
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE (overlapped);
    EXPECT_EQ (counter, long (kThreads) * kRounds);
}
