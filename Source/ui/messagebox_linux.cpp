#include "messagebox.h"

#include "interfacetexts.h"
#include "jucetext.h"
#include "mainwindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
// The window the box belongs to, so that it opens centred over it.
juce::Component* windowOf (void* nativeHandle)
{
    auto* peer = peerOfNativeWindow (nativeHandle);
    return peer != nullptr ? &peer->getComponent() : nullptr;
}

// The framework places its box over the window before mapping it, but a window manager that takes
// the new window while the framework's own configure events are still in flight may keep its own
// placement (seen as a box in the screen's corner). Until a mouse button is pressed (the user may
// then move the box, or the window, where they like), a box that does not cover the window's
// centre is put back over it. Positions are read from the X server itself: the framework's idea of
// them is what went stale.
class BoxPlacementGuard : private juce::Timer
{
public:
    explicit BoxPlacementGuard (void* owner)
        : owner_ (static_cast<Window> (reinterpret_cast<std::uintptr_t> (owner))), display_ (owner != nullptr ? XOpenDisplay (nullptr) : nullptr)
    {
        if (display_ != nullptr)
            startTimer (100);
    }

    ~BoxPlacementGuard() override
    {
        stopTimer();
        if (display_ != nullptr)
            XCloseDisplay (display_);
    }

    BoxPlacementGuard (const BoxPlacementGuard&) = delete;
    BoxPlacementGuard& operator= (const BoxPlacementGuard&) = delete;

private:
    struct Place
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // A window's place on the screen, in the server's pixels.
    bool _placeOf (Window window, Place& place) const
    {
        Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry (display_, window, &root, &x, &y, &width, &height, &border, &depth) == 0
            || XTranslateCoordinates (display_, window, root, 0, 0, &place.x, &place.y, &child) == 0)
            return false;
        place.width = static_cast<int> (width);
        place.height = static_cast<int> (height);
        return true;
    }

    void timerCallback() override
    {
        // Read from the server: a press on the window manager's frame never reaches the framework.
        if (juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        {
            stopTimer();
            return;
        }
        auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        if (box == nullptr || ! box->isShowing() || box->getWindowHandle() == nullptr)
            return;
        const auto boxWindow = static_cast<Window> (reinterpret_cast<std::uintptr_t> (box->getWindowHandle()));
        // A window that goes meanwhile is no error of the installer's.
        XSync (display_, False);
        auto* const previous = XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        Place window, placed;
        if (_placeOf (owner_, window) && _placeOf (boxWindow, placed))
        {
            const int centreX = window.x + window.width / 2;
            const int centreY = window.y + window.height / 2;
            const bool covers = centreX >= placed.x && centreX < placed.x + placed.width && centreY >= placed.y && centreY < placed.y + placed.height;
            if (! covers)
            {
                const int screenWidth = DisplayWidth (display_, DefaultScreen (display_));
                const int screenHeight = DisplayHeight (display_, DefaultScreen (display_));
                const int x = std::clamp (centreX - placed.width / 2, 0, std::max (0, screenWidth - placed.width));
                const int y = std::clamp (centreY - placed.height / 2, 0, std::max (0, screenHeight - placed.height));
                XMoveWindow (display_, boxWindow, x, y);
            }
        }
        XSync (display_, False);
        XSetErrorHandler (previous);
    }

    Window owner_;
    Display* display_;
};
} // namespace

void showWarningMessage (void* parentWindow, const wchar_t* caption, const wchar_t* text)
{
    BoxPlacementGuard guard (parentWindow);
    juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, toJuceString (caption), toJuceString (text), toJuceString (texts::kOk),
                                       windowOf (parentWindow));
}

bool askRetryOrCancel (void* parentWindow, const wchar_t* caption, const wchar_t* text)
{
    BoxPlacementGuard guard (parentWindow);
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, toJuceString (caption), toJuceString (text),
                                               toJuceString (texts::kRetry), toJuceString (texts::kCancel), windowOf (parentWindow), nullptr);
}
