#include "messagethread.h"

void runOnMessageThread (std::function<void()> callable)
{
    // post() refuses once a quit was posted or the message manager is gone; the message is then
    // released unrun.
    juce::MessageManager::MessageBase::Ptr message (new FunctionCallbackMessage (std::move (callable)));
    message->post();
}
