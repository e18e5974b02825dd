#include "xdocumentwindowbutton.h"

#include "pngresource.h"
#include "productfacts.h"

XDocumentWindowButton::XDocumentWindowButton (const juce::String& name) : juce::Button (name)
{
    if (name == "close")
    {
        normalImage_ = loadPngResource (product::kCloseNormalImageId);
        overImage_ = loadPngResource (product::kCloseOverImageId);
    }
}

void XDocumentWindowButton::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    const juce::Image& image = isMouseOver ? overImage_ : normalImage_;
    if (! image.isValid())
        return;
    g.drawImage (image, getWidth() - image.getWidth(), (getHeight() - image.getHeight()) / 2, image.getWidth(), image.getHeight(), 0, 0,
                 image.getWidth(), image.getHeight());
}
