/*
 * Runs a function on a POSIX thread and lets the owner wait for it with or without a time limit.
 * create() passes entry and argument to threadMain() in a heap record, and wait() joins the
 * thread. A pthread must be joined or detached exactly once, so the joined flag links wait() and
 * the destructor; it is a plain bool, so two threads must not wait on one object at once.
 */
#include "twnativethread.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <pthread.h>

struct TwNativeThread::Native
{
    pthread_t thread {};
    bool joined = false;
};

namespace
{
// A count kept by this process, not the kernel's thread number; atomic because threads may be
// created from several threads.
std::atomic<uint32_t> nextThreadId { 1 };

// Handed to the new thread, which owns and frees it.
struct StartRecord
{
    TwNativeThread::Entry entry;
    void* argument;
};

void* threadMain (void* parameter)
{
    // Copied and freed before the entry runs, so the record does not leak if the entry never
    // returns.
    const StartRecord start = *static_cast<StartRecord*> (parameter);
    delete static_cast<StartRecord*> (parameter);
    start.entry (start.argument);
    return nullptr;
}
} // namespace

TwNativeThread::TwNativeThread (std::unique_ptr<Native> native, uint32_t id) : native_ (std::move (native)), id_ (id) {}

std::unique_ptr<TwNativeThread> TwNativeThread::create (Entry entry, void* argument)
{
    auto* start = new StartRecord { entry, argument };
    auto native = std::make_unique<Native>();
    // On failure threadMain() never ran, so the record is still ours to free.
    if (pthread_create (&native->thread, nullptr, threadMain, start) != 0)
    {
        delete start;
        return nullptr;
    }
    return std::unique_ptr<TwNativeThread> (new TwNativeThread (std::move (native), nextThreadId++));
}

TwNativeThread::~TwNativeThread()
{
    if (! native_->joined)
        pthread_detach (native_->thread);
}

TwNativeThread::Wait TwNativeThread::wait (uint32_t timeoutMs)
{
    if (native_->joined)
        return Wait::Ended;

    int result = 0;
    if (timeoutMs == kInfinite)
    {
        result = pthread_join (native_->thread, nullptr);
    }
    else
    {
        // The timed join takes an absolute time. With a clock at 10.6 s and 2750 ms, the sums are
        // 12 s and 1350000000 ns; the carry makes that 13 s and 350000000 ns, as tv_nsec must stay
        // below one second.
        timespec deadline {};
        clock_gettime (CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += long (timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L)
        {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        result = pthread_timedjoin_np (native_->thread, nullptr, &deadline);
    }

    if (result == 0)
    {
        native_->joined = true;
        return Wait::Ended;
    }
    return result == ETIMEDOUT ? Wait::TimedOut : Wait::Failed;
}

bool TwNativeThread::terminate (uint32_t)
{
    // Cancelling a thread in the middle of C++ code is not safe on this platform; the thread is
    // left to end with the process.
    return false;
}
