#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The installer window's look and feel. Its title bar has only the image-drawn close button, and
// its text uses a typeface with the interface's Chinese glyphs.
class XLookAndFeel : public juce::LookAndFeel_V3
{
public:
    juce::Button* createDocumentWindowButton (int buttonType) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
};
