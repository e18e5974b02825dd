#pragma once

#include "twnativethread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TwMessageLoop;

// An operating-system thread running the virtual run(). Destroying it waits for the thread.
class TwThreadBase
{
public:
    TwThreadBase() = default;
    virtual ~TwThreadBase();

    TwThreadBase (const TwThreadBase&) = delete;
    TwThreadBase& operator= (const TwThreadBase&) = delete;

    // Creates the thread if none exists; true if a thread exists afterwards.
    bool start();

    // Waits without limit for the thread to end, then releases it.
    virtual void join();

    // Identifier of the thread, 0 when there is none.
    uint32_t threadId() const { return threadId_; }

protected:
    virtual void run() = 0;

    bool hasThread() const { return handle_ != nullptr; }
    void waitAndRelease();

private:
    static void _threadEntry (void* self);

    uint32_t threadId_ = 0;
    std::unique_ptr<TwNativeThread> handle_;
};

// A worker thread with its own message loop. Callables posted with postTask() run on it one at a
// time, in posting order; stop() (also done by the destructor) runs everything posted before it.
// A class that overrides the hooks must call stop() in its own destructor.
class TwThread : public TwThreadBase
{
public:
    TwThread() = default;
    ~TwThread() override;

    // Starts the thread and returns once its loop is running; false if no thread could be made or
    // its loop could not be set up (the thread has then ended, and stop() returns at once).
    bool start();

    // Queues a copy of the callable; false (and nothing runs) if the loop is not running.
    // Any thread.
    bool postTask (std::function<void()> function);

    // Posts a quit behind every task posted so far and returns: tasks posted later never run.
    // Any thread.
    void requestStop();

    // requestStop(), then waits for the thread to end and releases it. Never call it from the
    // worker itself.
    void stop();

    void join() override { stop(); }

    bool isRunning() const { return running_; }

protected:
    void run() override;

    virtual void onThreadStart() {}
    // Runs the loop; returns its exit code.
    virtual int32_t runLoop();
    virtual void onThreadExit() {}

private:
    TwMessageLoop* loop_ = nullptr;
    std::atomic<bool> running_ { false };
    std::atomic<bool> loopFailed_ { false };
    std::mutex mutex_;
};
