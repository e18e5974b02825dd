#include "xlookandfeel.h"

#include "cjkfont.h"
#include "xdocumentwindowbutton.h"

juce::Button* XLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
        return new XDocumentWindowButton ("close");
    return juce::LookAndFeel_V3::createDocumentWindowButton (buttonType);
}

juce::Typeface::Ptr XLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = cjkTypefaceFor (font))
        return typeface;
    return juce::LookAndFeel_V3::getTypefaceForFont (font);
}
