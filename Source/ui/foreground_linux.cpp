#include "mainwindow.h"

void forceForeground (void* nativeHandle)
{
    // The framework's own bring-to-front, with the keyboard focus.
    if (auto* peer = peerOfNativeWindow (nativeHandle))
        peer->toFront (true);
}

std::unique_ptr<juce::Timer> makeRepaintWorkaround (juce::Component&)
{
    return nullptr;
}
