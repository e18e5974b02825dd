#include "xslider.h"

#include "pngresource.h"
#include "productfacts.h"

namespace
{
constexpr int kImageWidth = 234;
constexpr int kImageHeight = 2;
} // namespace

XSlider::XSlider() : fillImage_ (loadPngResource (product::kProgressFillImageId)), trackImage_ (loadPngResource (product::kProgressTrackImageId)) {}

XSlider::~XSlider() = default;

void XSlider::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int middle = getHeight() / 2;
    const double value = getValue();

    if (trackImage_.isValid())
        g.drawImage (trackImage_, 0, middle, width, kImageHeight, 0, 0, kImageWidth, kImageHeight);

    const int fillWidth = static_cast<int> (width * value);
    const int sourceWidth = static_cast<int> (value * kImageWidth);
    if (fillImage_.isValid() && fillWidth > 0 && sourceWidth > 0)
        g.drawImage (fillImage_, 0, middle, fillWidth, kImageHeight, 0, 0, sourceWidth, kImageHeight);
}
