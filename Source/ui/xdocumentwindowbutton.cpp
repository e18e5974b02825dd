/*
 * Paints the close button from one of two images, chosen by the mouse; under a name other than
 * "close" both stay empty and nothing is painted.
 */
#include "xdocumentwindowbutton.h"

#include "interfacetexts.h"
#include "jucetext.h"
#include "productfacts.h"

XDocumentWindowButton::XDocumentWindowButton (const juce::String& name) : juce::Button (name)
{
    if (name == "close")
    {
        normalImage_ = ScaledImage (product::kCloseNormalImageId);
        overImage_ = ScaledImage (product::kCloseOverImageId);
        setTitle (toJuceString (texts::kClose)); // a screen reader's name for the × glyph
    }
}

void XDocumentWindowButton::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    const ScaledImage& image = isMouseOver ? overImage_ : normalImage_;
    if (! image.isValid())
        return;
    // A 12 by 12 image in a 45 by 52 button goes to x 33, y 20: flush right, centred in height.
    image.draw (g, getWidth() - image.getWidth(), (getHeight() - image.getHeight()) / 2, image.getWidth(), image.getHeight(), 0, 0, image.getWidth(),
                image.getHeight());
}
