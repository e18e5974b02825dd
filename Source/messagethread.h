#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// A message that runs one callable on the message thread. Owned by its reference count: the
// message queue holds it while it waits and drops it after it ran.
class FunctionCallbackMessage : public juce::MessageManager::MessageBase
{
public:
    explicit FunctionCallbackMessage (std::function<void()> callable) : callable_ (std::move (callable)) {}

    void messageCallback() override { callable_(); }

private:
    std::function<void()> callable_;
};

// Runs the callable on the message thread, after what was posted before it; any thread, no wait.
// Once the application is quitting the callable is dropped without running.
void runOnMessageThread (std::function<void()> callable);
