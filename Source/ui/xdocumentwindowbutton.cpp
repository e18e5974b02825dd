#include "xdocumentwindowbutton.h"

#include "pngresource.h"

namespace
{
constexpr int kCloseNormalImage = 106;
constexpr int kCloseOverImage = 107;
} // namespace

XDocumentWindowButton::XDocumentWindowButton (const juce::String& name) : juce::Button (name)
{
    if (name == "close")
    {
        normalImage = loadPngResource (kCloseNormalImage);
        overImage = loadPngResource (kCloseOverImage);
    }
}

void XDocumentWindowButton::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    const juce::Image& image = isMouseOver ? overImage : normalImage;
    if (! image.isValid())
        return;
    g.drawImage (image, getWidth() - image.getWidth(), (getHeight() - image.getHeight()) / 2, image.getWidth(), image.getHeight(), 0, 0,
                 image.getWidth(), image.getHeight());
}
