#pragma once

#include <functional>

// A unit of work for a message loop. Queued tasks are held through shared ownership; the last
// owner destroys them.
class TwTask
{
public:
    virtual ~TwTask() = default;
    virtual void run() {}
};

// A task that calls one callable. An empty callable throws std::bad_function_call when run.
class TwAsyncFunctionTask : public TwTask
{
public:
    explicit TwAsyncFunctionTask (std::function<void()> function) : function_ (std::move (function)) {}

    void run() override { function_(); }

private:
    std::function<void()> function_;
};
