/*
 * Follows a tray window from before it exists until after it is gone, looking it up by class and
 * title and posting messages to it. The window is created and destroyed by tasks on a worker
 * thread, while the test thread does the finding and posting, so the received messages are shared
 * under a mutex.
 */
#include "twtraywindow.h"

#include "testsupport.h"
#include "twmessageloop.h"
#include "twstring.h"
#include "twthread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

TEST (TwTrayWindow, IsFoundByClassAndTitleAndReceivesPostedMessages)
{
    const std::wstring className = L"TwTestTray";
    const std::wstring title = L"TwTestTray-" + toDecimalString (testsupport::processId());
    EXPECT_FALSE (TwTrayWindow::find (className, title));
    EXPECT_FALSE (TwTrayWindow::post (className, title, 0x402, 0, 0));

    struct Received
    {
        uint32_t message;
        uint64_t wParam;
        int64_t lParam;
    };
    std::mutex mutex;
    std::vector<Received> received;

    // The window lives on a worker with its own loop, as it would in the product.
    TwThread owner;
    ASSERT_TRUE (owner.start());
    std::unique_ptr<TwTrayWindow> window;
    std::atomic<bool> created { false };
    owner.postTask ([&] {
        window = TwTrayWindow::create (className, title, [&] (uint32_t message, uint64_t wParam, int64_t lParam) {
            std::lock_guard<std::mutex> guard (mutex);
            received.push_back ({ message, wParam, lParam });
        });
        // Set last, so that once the test thread sees it the window pointer is already written and
        // can be read.
        created = true;
    });
    while (! created)
        std::this_thread::yield();
    ASSERT_NE (window, nullptr);

    EXPECT_TRUE (TwTrayWindow::find (className, title));
    EXPECT_FALSE (TwTrayWindow::find (className, title + L"x"));
    EXPECT_TRUE (TwTrayWindow::post (className, title, 0x402, 0, 0));
    EXPECT_TRUE (TwTrayWindow::post (className, title, 0x405, 7, -3));

    // Posting does not wait for delivery, so this polls for up to about 5 seconds (500 times 10
    // ms).
    for (int wait = 0; wait < 500; ++wait)
    {
        {
            // The inner block releases the lock before the sleep; otherwise the handler could
            // hardly get in to add messages.
            std::lock_guard<std::mutex> guard (mutex);
            if (received.size() >= 2)
                break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    {
        std::lock_guard<std::mutex> guard (mutex);
        ASSERT_EQ (received.size(), 2u);
        EXPECT_EQ (received[0].message, 0x402u);
        EXPECT_EQ (received[1].message, 0x405u);
        EXPECT_EQ (received[1].wParam, 7u);
        // A negative value shows that the sign survives the trip.
        EXPECT_EQ (received[1].lParam, -3);
    }

    // The window goes on the thread that made it, as Windows demands. stop() still runs tasks
    // queued before it, so the window is gone when it returns.
    owner.postTask ([&] { window.reset(); });
    owner.stop();
    EXPECT_FALSE (TwTrayWindow::find (className, title));
}
