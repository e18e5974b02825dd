#pragma once

#include "twlock.h"
#include "twtask.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

// Private messages of a loop's hidden window (the platform's first application message + 1, + 2).
constexpr uint32_t WM_TW_WAKE = 0x8001;      // only ends the loop's wait
constexpr uint32_t WM_TW_RUN_TASKS = 0x8002; // runs the pending tasks

// A message loop bound to the thread that constructs it. It dispatches the thread's window
// messages and runs tasks posted from any thread, in posting order, through a hidden message-only
// window. A loop may be run again after run() returned.
class TwMessageLoop
{
public:
    // Must be constructed on the thread that will run it; binds itself to that thread.
    TwMessageLoop();
    virtual ~TwMessageLoop();

    TwMessageLoop (const TwMessageLoop&) = delete;
    TwMessageLoop& operator= (const TwMessageLoop&) = delete;

    // The loop bound to the calling thread, or null.
    static TwMessageLoop* current();

    // False if the loop could not bind itself to its thread or make its hidden window: it could
    // then never be woken, and must not be run.
    bool isReady() const;

    // Loops until quit() or the platform's quit message; returns the exit code given there.
    int32_t run();

    // Ends the loop after its current pass. Call on the loop's own thread.
    void quit (int32_t exitCode);

    // Queues a task and wakes the loop. Any thread.
    void postTask (std::shared_ptr<TwTask> task);

    // Dispatches every waiting window message; the platform's quit message ends the loop and is
    // posted again for any enclosing loop of the thread.
    void pumpMessages();

    // Runs the tasks queued so far, as one batch; stops early when a task quits the loop.
    void runPendingTasks();

private:
    struct Native;

    void _waitForInput();
    void _postToWindow (uint32_t message);

    std::unique_ptr<Native> native_;
    std::atomic<bool> running_ { false };
    std::atomic<bool> tasksPending_ { false };
    int32_t exitCode_ = 0;
    TwLock queueLock_;
    std::deque<std::shared_ptr<TwTask>> queue_;

    friend struct TwMessageLoopWindow;
};

// Posts the platform's quit message with exitCode to the calling thread (what PostQuitMessage
// does on Windows).
void twPostQuitMessage (int32_t exitCode);
