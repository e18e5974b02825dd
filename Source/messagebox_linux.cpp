/*
 * Shows warnings and retry-or-cancel questions as JUCE alert windows, passing the wide texts
 * through UTF-8 on the way; the parent window argument is ignored.
 */
#include "messagebox.h"

#include "twstring.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::String fromWide (const wchar_t* text)
{
    return juce::String::fromUTF8 (toUtf8 (text).c_str());
}

// The retry and cancel captions of the platform's own message boxes.
const wchar_t* const kRetry = L"\u91cd\u8bd5";
const wchar_t* const kCancel = L"\u53d6\u6d88";
const wchar_t* const kOk = L"\u786e\u5b9a";
} // namespace

void showWarningMessage (void*, const wchar_t* caption, const wchar_t* text)
{
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, fromWide (caption), fromWide (text), fromWide (kOk));
}

// True means the retry button, which takes the box's OK role. With no callback given, the box runs
// modally and the call itself returns the choice.
bool askRetryOrCancel (void*, const wchar_t* caption, const wchar_t* text)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, fromWide (caption), fromWide (text),
                                               fromWide (kRetry), fromWide (kCancel), nullptr, nullptr);
}
