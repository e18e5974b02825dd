#include "mainwindow.h"

#include <windows.h>

void forceForeground (void* nativeHandle)
{
    // Windows lets only the foreground thread raise a window: borrow its input state for the moment.
    const HWND window = static_cast<HWND> (nativeHandle);
    const HWND foreground = GetForegroundWindow();
    const DWORD current = GetCurrentThreadId();
    const DWORD owner = GetWindowThreadProcessId (foreground, nullptr);

    AttachThreadInput (current, owner, TRUE);
    ShowWindow (window, SW_SHOW);
    SetWindowPos (window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos (window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow (window);
    AttachThreadInput (current, owner, FALSE);
}

namespace
{
// Wine does not signal vertical blanks, on which the framework's window painting waits.
class WineRepainter : public juce::Timer
{
public:
    explicit WineRepainter (juce::Component& window) : window_ (window) { startTimerHz (60); }

    void timerCallback() override
    {
        if (auto* peer = window_.getPeer())
            peer->performAnyPendingRepaintsNow();
    }

private:
    juce::Component& window_;
};

bool runsUnderWine()
{
    const HMODULE ntdll = GetModuleHandleW (L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress (ntdll, "wine_get_version") != nullptr;
}
} // namespace

std::unique_ptr<juce::Timer> makeRepaintWorkaround (juce::Component& window)
{
    if (! runsUnderWine())
        return nullptr;
    return std::make_unique<WineRepainter> (window);
}
