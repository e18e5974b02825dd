#include "messagebox.h"

#include "interfacetexts.h"
#include "jucetext.h"
#include "mainwindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// The window the box belongs to, so that it opens centred over it.
juce::Component* windowOf (void* nativeHandle)
{
    auto* peer = peerOfNativeWindow (nativeHandle);
    return peer != nullptr ? &peer->getComponent() : nullptr;
}
} // namespace

void showWarningMessage (void* parentWindow, const wchar_t* caption, const wchar_t* text)
{
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, toJuceString (caption), toJuceString (text),
                                       toJuceString (texts::kOk), windowOf (parentWindow));
}

bool askRetryOrCancel (void* parentWindow, const wchar_t* caption, const wchar_t* text)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, toJuceString (caption), toJuceString (text),
                                               toJuceString (texts::kRetry), toJuceString (texts::kCancel), windowOf (parentWindow),
                                               nullptr);
}
