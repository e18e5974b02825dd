#include "cjkfont.h"

juce::Typeface::Ptr cjkTypefaceFor (const juce::Font& font)
{
    if (font.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return nullptr; // a named face: GDI finds it or links a substitute itself
    juce::Font yahei (font);
    yahei.setTypefaceName ("Microsoft Yahei");
    return juce::Typeface::createSystemTypefaceFor (yahei);
}
