#include "cjkfont.h"

juce::Typeface::Ptr cjkTypeface()
{
    return nullptr; // GDI finds "Microsoft YaHei UI" or links a substitute itself
}
