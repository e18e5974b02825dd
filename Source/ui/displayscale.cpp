/*
 * Turns the published settings into one drawing scale, a window scale multiplied by a text scale,
 * passing over settings that are unset or unreadable.
 */
#include "displayscale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
double number (const std::string& text)
{
    if (text.empty())
        return 0.0;
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);
    // The whole text must be a finite number: "2x" counts as 0.
    return end != nullptr && *end == '\0' && std::isfinite (value) ? value : 0.0;
}
} // namespace

double desktopScale (const DesktopScaleSettings& settings)
{
    // The fraction is cut off, so "0.5" becomes 0 and the desktop's scale applies.
    const double forcedWindowScale = std::floor (number (settings.gdkScale));
    const int desktopWindowScale = std::max (settings.windowScalingFactor, 1);
    const double windowScale = forcedWindowScale >= 1.0 ? forcedWindowScale : desktopWindowScale;

    double dpi = 96.0;
    if (settings.unscaledDpi > 0)
        dpi = settings.unscaledDpi / 1024.0;
    else if (settings.xftDpi > 0)
        dpi = settings.xftDpi / 1024.0 / desktopWindowScale; // published with the window scale in it
    else if (settings.resourceDpi > 0.0)
        dpi = settings.resourceDpi;
    double textScale = dpi / 96.0;
    if (const double factor = number (settings.gdkDpiScale); factor > 0.0)
        textScale *= factor;

    // Rounds to quarters: 110 dpi at window scale 1 gives 1.146, times 4 is 4.58, rounded 5, so
    // 1.25.
    const double scale = std::round (windowScale * textScale * 4.0) / 4.0;
    return std::clamp (scale, 1.0, 4.0);
}
