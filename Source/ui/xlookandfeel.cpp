#include "xlookandfeel.h"

#include "xdocumentwindowbutton.h"

juce::Button* XLookAndFeel::createDocumentWindowButton (int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
        return new XDocumentWindowButton ("close");
    return juce::LookAndFeel_V3::createDocumentWindowButton (buttonType);
}
