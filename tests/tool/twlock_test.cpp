#include "twlock.h"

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

TEST (TwLock, ExcludesOtherThreads)
{
    TwLock lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&] {
            for (int i = 0; i < 20000; ++i)
            {
                std::lock_guard<TwLock> guard (lock);
                const long seen = counter;
                counter = seen + 1;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (counter, 80000);
}
