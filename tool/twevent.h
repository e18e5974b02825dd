#pragma once

#include <cstdint>
#include <memory>

// An unnamed auto-reset event, initially not signalled: one wait consumes one signal, and
// several signals before a wait count as one.
class TwEvent
{
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

    enum class Wait
    {
        Signalled,
        TimedOut,
        Failed
    };

    TwEvent();
    ~TwEvent();

    TwEvent (const TwEvent&) = delete;
    TwEvent& operator= (const TwEvent&) = delete;

    void signal();
    Wait wait (uint32_t timeoutMs);

private:
    struct Native;
    std::unique_ptr<Native> native_;
};
