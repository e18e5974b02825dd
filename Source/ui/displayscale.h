#pragma once

#include <string>

// The window follows the display's scale, so that at 125 to 200 % it keeps its logical size and
// layout and its text and images are drawn at the display's own resolution.
// Windows: the process is per-monitor DPI aware (its manifest), and the framework follows each
// monitor's DPI and a move between monitors itself; nothing to apply.
// Linux: the framework reads only the whole-number window scale a desktop publishes; the scale is
// taken here as toolkits on Linux take it (below) and given to the framework before the window is
// made.
void applyDesktopScale();

// What a Linux desktop publishes about its scale; zero (or empty) where it says nothing.
struct DesktopScaleSettings
{
    std::string gdkScale;        // the GDK_SCALE environment variable: a whole window scale
    std::string gdkDpiScale;     // GDK_DPI_SCALE: a factor on the text's size
    int windowScalingFactor = 0; // the X setting Gdk/WindowScalingFactor
    int xftDpi = 0;              // Xft/DPI, in 1024ths of a dot per inch
    int unscaledDpi = 0;         // Gdk/UnscaledDPI, the same before the window scale
    double resourceDpi = 0.0;    // the X resource Xft.dpi, where no settings daemon runs
};

// The scale the window is drawn at, 1 to 4 in quarter steps: the window scale (GDK_SCALE, else
// the desktop's) times the text scale (the unscaled DPI, else the DPI divided by the desktop's
// window scale, else the X resource, over 96; times GDK_DPI_SCALE).
double desktopScale (const DesktopScaleSettings& settings);
