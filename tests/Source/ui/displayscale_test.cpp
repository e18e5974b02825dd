/*
 * Runs a table of desktop scale settings through desktopScale and compares each result with the
 * factor expected. The rows cover which setting wins over which, rounding to quarter steps, and
 * the limits of 1.0 and 4.0.
 */
#include "displayscale.h"

#include <gtest/gtest.h>

TEST (DisplayScale, TheDesktopsPublishedScaleIsReadAsToolkitsReadIt)
{
    constexpr int kDpi = 1024; // Xft/DPI counts 1024ths
    const struct
    {
        const char* desktop;
        DesktopScaleSettings settings;
        // A window scale multiplies the unscaled DPI over 96: 2 with 144 gives 2 * 1.5 = 3.0. A
        // DPI of 130 gives 1.354, nearer to 1.25 than to 1.5.
        double scale;
    } cases[] = {
        { "nothing published", {}, 1.0 },
        { "96 DPI", { "", "", 0, 96 * kDpi }, 1.0 },
        { "125 %", { "", "", 0, 120 * kDpi }, 1.25 },
        { "150 %", { "", "", 0, 144 * kDpi }, 1.5 },
        { "175 %", { "", "", 0, 168 * kDpi }, 1.75 },
        { "200 % as a whole window scale (the DPI carries it too)", { "", "", 2, 192 * kDpi, 96 * kDpi }, 2.0 },
        { "200 %, no unscaled DPI", { "", "", 2, 192 * kDpi }, 2.0 },
        { "200 % window scale and 150 % text", { "", "", 2, 288 * kDpi, 144 * kDpi }, 3.0 },
        { "GDK_SCALE alone", { "2", "" }, 2.0 },
        { "GDK_SCALE over the desktop's window scale", { "1", "", 2, 192 * kDpi, 96 * kDpi }, 1.0 },
        { "GDK_SCALE and GDK_DPI_SCALE", { "2", "0.75" }, 1.5 },
        { "GDK_SCALE not a number", { "two", "" }, 1.0 },
        { "the X resource only", { "", "", 0, 0, 0, 144.0 }, 1.5 },
        { "between the steps: the nearest quarter", { "", "", 0, 130 * kDpi }, 1.25 },
        { "below 100 %", { "", "", 0, 72 * kDpi }, 1.0 },
        { "beyond 400 %", { "", "", 0, 1000 * kDpi }, 4.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (desktopScale (c.settings), c.scale) << c.desktop;
}
