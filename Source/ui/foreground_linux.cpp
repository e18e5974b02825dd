#include "mainwindow.h"

void forceForeground (void* nativeHandle)
{
    // The framework's own bring-to-front, with the keyboard focus.
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && peer->getNativeHandle() == nativeHandle)
            peer->toFront (true);
}

std::unique_ptr<juce::Timer> makeRepaintWorkaround (juce::Component&)
{
    return nullptr;
}
