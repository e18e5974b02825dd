#include "messagebox.h"

#include "interfacetexts.h"
#include "jucetext.h"

#include <juce_gui_basics/juce_gui_basics.h>

void showWarningMessage (void*, const wchar_t* caption, const wchar_t* text)
{
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, toJuceString (caption), toJuceString (text), toJuceString (texts::kOk));
}

bool askRetryOrCancel (void*, const wchar_t* caption, const wchar_t* text)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, toJuceString (caption), toJuceString (text),
                                               toJuceString (texts::kRetry), toJuceString (texts::kCancel), nullptr, nullptr);
}
