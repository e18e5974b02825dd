/*
 * Drives the part of the loop that is the same on both platforms. Each pass dispatches window
 * messages, runs the queued tasks and waits only if no task is pending. Tasks enter and leave
 * queue_ under queueLock_, but run outside it.
 */
#include "twmessageloop.h"

#include <mutex>

int32_t TwMessageLoop::run()
{
    running_ = true;
    while (running_)
    {
        if (running_)
            pumpMessages();
        if (running_)
            runPendingTasks();
        if (running_ && ! tasksPending_)
            _waitForInput();
    }
    running_ = false;
    return exitCode_;
}

void TwMessageLoop::quit (int32_t exitCode)
{
    running_ = false;
    exitCode_ = exitCode;
    _postToWindow (WM_TW_WAKE);
}

void TwMessageLoop::postTask (std::shared_ptr<TwTask> task)
{
    std::lock_guard<TwLock> guard (queueLock_);
    queue_.push_back (std::move (task));
    tasksPending_ = true;
    _postToWindow (WM_TW_RUN_TASKS);
}

void TwMessageLoop::runPendingTasks()
{
    std::deque<std::shared_ptr<TwTask>> batch;
    {
        std::lock_guard<TwLock> guard (queueLock_);
        if (queue_.empty())
            return;
        // Since the tasks run from this local batch without the lock, a task may call postTask
        // itself; its new task sets tasksPending_ again, so run() makes another pass instead of
        // waiting.
        batch.swap (queue_);
        tasksPending_ = false;
    }

    while (! batch.empty())
    {
        if (! running_)
            return; // the rest of the batch is released unrun

        const auto task = std::move (batch.front());
        batch.pop_front();
        task->run();
    }
}
