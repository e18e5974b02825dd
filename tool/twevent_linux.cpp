/*
 * Builds the event from a flag under a mutex and a condition variable: signal() sets the flag and
 * wakes one waiter, and wait() sleeps until the flag is set, then clears it under the same lock.
 */
#include "twevent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct TwEvent::Native
{
    std::mutex mutex;
    std::condition_variable condition;
    bool signalled = false;
};

TwEvent::TwEvent() : native_ (std::make_unique<Native>()) {}

TwEvent::~TwEvent() = default;

void TwEvent::signal()
{
    {
        std::lock_guard<std::mutex> guard (native_->mutex);
        native_->signalled = true;
    }
    native_->condition.notify_one();
}

TwEvent::Wait TwEvent::wait (uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> guard (native_->mutex);
    // Tested before sleeping and after each wake, so an earlier signal is not missed and a
    // spurious wake is ignored.
    const auto isSignalled = [this] { return native_->signalled; };

    if (timeoutMs == kInfinite)
        native_->condition.wait (guard, isSignalled);
    else if (! native_->condition.wait_for (guard, std::chrono::milliseconds (timeoutMs), isSignalled))
        return Wait::TimedOut;

    native_->signalled = false;
    return Wait::Signalled;
}
