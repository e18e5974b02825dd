/*
 * Checks that callables handed to runOnMessageThread run later on the message thread, in the order
 * each thread posted them, and that one posted after the quit is dropped and released. The fixture
 * makes the test's own thread the message thread, so posted work runs only while runMessages turns
 * the loop.
 */
#include "messagethread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{
class MessageThread : public ::testing::Test
{
protected:
    void SetUp() override { juce::MessageManager::getInstance(); }
    void TearDown() override { juce::MessageManager::deleteInstance(); }

    void runMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }
};
} // namespace

TEST_F (MessageThread, CallablesRunOnTheMessageThreadInEachPostersOrder)
{
    std::vector<int> order; // touched on the message thread only
    std::atomic<bool> onMessageThread { true };
    std::vector<std::thread> posters;
    for (int p = 0; p < 3; ++p)
        posters.emplace_back ([&, p] {
            for (int i = 0; i < 100; ++i)
                runOnMessageThread ([&, p, i] {
                    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                        onMessageThread = false;
                    // Holds both poster and position: 2005 is the sixth callable of poster 2. With
                    // 100 callables each, the ranges cannot overlap.
                    order.push_back (p * 1000 + i);
                });
        });
    for (auto& poster : posters)
        poster.join();
    runMessages (500);

    ASSERT_EQ (order.size(), 300u);
    EXPECT_TRUE (onMessageThread);
    // The next position due from each poster. The posters may interleave freely, but each one's
    // own items must arrive as 0, 1, 2 and so on.
    int next[3] = { 0, 0, 0 };
    for (const int item : order)
        EXPECT_EQ (item % 1000, next[item / 1000]++);
}

TEST_F (MessageThread, ACallablePostedAfterTheQuitNeverRuns)
{
    auto captured = std::make_shared<int> (0);
    bool ranBefore = false;
    bool ranAfter = false;
    runOnMessageThread ([&] { ranBefore = true; });
    runMessages (200);

    juce::MessageManager::getInstance()->stopDispatchLoop();
    runOnMessageThread ([&ranAfter, captured] { ranAfter = true; });
    runMessages (200);

    EXPECT_TRUE (ranBefore);
    EXPECT_FALSE (ranAfter);
    EXPECT_EQ (captured.use_count(), 1) << "the refused message and its callable were released";
}
