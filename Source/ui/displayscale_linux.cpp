#include "displayscale.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <juce_gui_basics/juce_gui_basics.h>
#include <string>

namespace
{
// Xlib's default handler would end the process; the value returned here is ignored.
int ignoreErrors (Display*, XErrorEvent*)
{
    return 0;
}

// The settings a desktop's settings daemon publishes on the _XSETTINGS_SETTINGS property of the
// selection owner's window: a byte order, a serial, a count, then each setting's type, name, serial
// and value (whole numbers, strings or colours, each padded to 4 bytes).
class SettingsReader
{
public:
    SettingsReader (const unsigned char* data, size_t size) : data_ (data), size_ (size) {}

    void read (DesktopScaleSettings& settings)
    {
        if (size_ < 12)
            return;
        bigEndian_ = data_[0] == 1;
        position_ = 8;
        const uint32_t count = _card32();
        for (uint32_t i = 0; i < count && ok_; ++i)
        {
            const unsigned type = _byte();
            _byte();
            const size_t nameLength = _card16();
            const std::string name = _text (nameLength);
            _pad();
            _card32(); // the setting's serial
            if (type == 0)
            {
                const auto value = static_cast<int32_t> (_card32());
                if (name == "Gdk/WindowScalingFactor")
                    settings.windowScalingFactor = value;
                else if (name == "Xft/DPI")
                    settings.xftDpi = value;
                else if (name == "Gdk/UnscaledDPI")
                    settings.unscaledDpi = value;
            }
            else if (type == 1)
            {
                _text (_card32());
                _pad();
            }
            else if (type == 2)
            {
                _skip (8);
            }
            else
            {
                return; // a type this reader does not know: the rest cannot be found
            }
        }
    }

private:
    bool _has (size_t count) { return ok_ = ok_ && count <= size_ - position_; }
    unsigned _byte() { return _has (1) ? data_[position_++] : 0; }
    void _skip (size_t count)
    {
        if (_has (count))
            position_ += count;
    }
    void _pad() { _skip ((4 - position_ % 4) % 4); }
    uint32_t _card16()
    {
        if (! _has (2))
            return 0;
        const uint32_t a = data_[position_], b = data_[position_ + 1];
        position_ += 2;
        return bigEndian_ ? (a << 8 | b) : (b << 8 | a);
    }
    uint32_t _card32()
    {
        const uint32_t a = _card16(), b = _card16();
        return bigEndian_ ? (a << 16 | b) : (b << 16 | a);
    }
    std::string _text (size_t length)
    {
        if (! _has (length))
            return {};
        std::string result (reinterpret_cast<const char*> (data_ + position_), length);
        position_ += length;
        return result;
    }

    const unsigned char* data_;
    size_t size_;
    size_t position_ = 0;
    bool bigEndian_ = false;
    bool ok_ = true;
};

void readXSettings (Display* display, DesktopScaleSettings& settings)
{
    const std::string selection = "_XSETTINGS_S" + std::to_string (DefaultScreen (display));
    const Window owner = XGetSelectionOwner (display, XInternAtom (display, selection.c_str(), False));
    if (owner == None)
        return;
    const Atom property = XInternAtom (display, "_XSETTINGS_SETTINGS", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Format 8 makes items a count of bytes, the size SettingsReader relies on.
    if (XGetWindowProperty (display, owner, property, 0, LONG_MAX / 4, False, property, &type, &format, &items, &after, &data) == Success
        && data != nullptr && type == property && format == 8)
        SettingsReader (data, items).read (settings);
    // Freed even if the type or format was refused, since Xlib allocated it.
    if (data != nullptr)
        XFree (data);
}

void readResources (Display* display, DesktopScaleSettings& settings)
{
    const char* resources = XResourceManagerString (display);
    if (resources == nullptr)
        return;
    // Only a match at the start of a line counts. Checking for the string's own start first keeps
    // line[-1] from reading before it.
    const char* line = std::strstr (resources, "Xft.dpi:");
    if (line != nullptr && (line == resources || line[-1] == '\n'))
        settings.resourceDpi = std::strtod (line + std::strlen ("Xft.dpi:"), nullptr);
}

DesktopScaleSettings readDesktopSettings()
{
    DesktopScaleSettings settings;
    if (const char* value = std::getenv ("GDK_SCALE"))
        settings.gdkScale = value;
    if (const char* value = std::getenv ("GDK_DPI_SCALE"))
        settings.gdkDpiScale = value;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return settings;
    // The settings daemon may go away between the two requests: its errors are not the process's.
    XSync (display, False);
    // The handler is process-wide and errors arrive late, so a synchronisation on either side
    // confines it to the requests between them.
    auto* const previous = XSetErrorHandler (ignoreErrors);
    readXSettings (display, settings);
    readResources (display, settings);
    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return settings;
}
} // namespace

void applyDesktopScale()
{
    auto& desktop = juce::Desktop::getInstance();
    const double wanted = desktopScale (readDesktopSettings());
    // The framework already draws at the whole window scale it reads itself; the rest is given to
    // it as the scale of every window.
    const auto* display = desktop.getDisplays().getPrimaryDisplay();
    // The display's scale includes the global factor, so dividing by that keeps repeated calls
    // from compounding. Wanted 3 with an own scale of 2 sets 1.5.
    const double own = display != nullptr ? display->scale / desktop.getGlobalScaleFactor() : 1.0;
    desktop.setGlobalScaleFactor (static_cast<float> (wanted / std::max (own, 1.0)));
}
