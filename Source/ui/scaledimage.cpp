/*
 * Keeps an image beside its double-size twin and picks between them at each draw by the display's
 * scale. Callers work in the single image's pixels throughout; without a fitting twin the single
 * image serves at larger scales too.
 */
#include "scaledimage.h"

#include "pngresource.h"
#include "productfacts.h"

ScaledImage::ScaledImage (int id) : single_ (loadPngResource (id)), twin_ (loadPngResource (id + product::kDoubleSizeImageOffset))
{
    // A twin of another size than twice the image would be drawn out of place.
    if (twin_.getWidth() != single_.getWidth() * 2 || twin_.getHeight() != single_.getHeight() * 2)
        twin_ = {};
}

const juce::Image* ScaledImage::_forScale (juce::Graphics& g) const
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 1.0f && twin_.isValid() ? &twin_ : nullptr;
}

void ScaledImage::draw (juce::Graphics& g, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const
{
    // A source of (10, 0, 20, 20) is read from the twin as (20, 0, 40, 40), while the destination
    // stays the same.
    if (const juce::Image* twin = _forScale (g))
        g.drawImage (*twin, dx, dy, dw, dh, sx * 2, sy * 2, sw * 2, sh * 2);
    else if (single_.isValid())
        g.drawImage (single_, dx, dy, dw, dh, sx, sy, sw, sh);
}

void ScaledImage::drawAt (juce::Graphics& g, int x, int y) const
{
    if (const juce::Image* twin = _forScale (g))
        g.drawImage (*twin, x, y, getWidth(), getHeight(), 0, 0, twin->getWidth(), twin->getHeight());
    else if (single_.isValid())
        g.drawImageAt (single_, x, y);
}
