#include "xslider.h"

#include "pngresource.h"

namespace
{
constexpr int kFillImage = 104;
constexpr int kTrackImage = 105;
constexpr int kImageWidth = 234;
constexpr int kImageHeight = 2;
} // namespace

XSlider::XSlider() : fillImage (loadPngResource (kFillImage)), trackImage (loadPngResource (kTrackImage)) {}

XSlider::~XSlider() = default;

void XSlider::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int middle = getHeight() / 2;
    const double value = getValue();

    if (trackImage.isValid())
        g.drawImage (trackImage, 0, middle, width, kImageHeight, 0, 0, kImageWidth, kImageHeight);

    const int fillWidth = static_cast<int> (width * value);
    const int sourceWidth = static_cast<int> (value * kImageWidth);
    if (fillImage.isValid() && fillWidth > 0 && sourceWidth > 0)
        g.drawImage (fillImage, 0, middle, fillWidth, kImageHeight, 0, 0, sourceWidth, kImageHeight);
}
