#pragma once

#include <cstdint>
#include <memory>

// One operating-system thread, owned through its handle. The threads of TwThreadBase and the
// log writer are made from it.
class TwNativeThread
{
public:
    using Entry = void (*) (void* argument);

    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    enum class Wait
    {
        Ended,
        TimedOut,
        Failed
    };

    // Starts a thread running entry (argument) at once; null if the thread could not be made.
    static std::unique_ptr<TwNativeThread> create (Entry entry, void* argument);

    // Releases the handle. A thread that is still running carries on, detached.
    ~TwNativeThread();

    TwNativeThread (const TwNativeThread&) = delete;
    TwNativeThread& operator= (const TwNativeThread&) = delete;

    uint32_t id() const { return id_; }

    // Waits for the thread to end, at most timeoutMs milliseconds (kInfinite: no limit).
    Wait wait (uint32_t timeoutMs);

    // Ends the thread forcibly. Returns false where the platform cannot do that safely; the
    // thread then keeps running until the process ends.
    bool terminate (uint32_t exitCode);

private:
    struct Native;
    explicit TwNativeThread (std::unique_ptr<Native>, uint32_t id);

    std::unique_ptr<Native> native_;
    uint32_t id_ = 0;
};
