#pragma once

#include <juce_graphics/juce_graphics.h>

// One of the window's images with its twin drawn at twice the size. On a display scaled beyond
// 100 % the twin is drawn, scaled down to the display's pixels, so that no image is ever shown
// enlarged (and blurred); at 100 % the image itself is drawn exactly as before.
class ScaledImage
{
public:
    ScaledImage() = default;
    // The PNG resource id and its twin's (product::kDoubleSizeImageOffset further).
    explicit ScaledImage (int id);

    bool isValid() const { return single_.isValid(); }
    int getWidth() const { return single_.getWidth(); }
    int getHeight() const { return single_.getHeight(); }

    // Draws the source rectangle (in the image's own pixels at 100 %) into the destination one.
    void draw (juce::Graphics& g, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) const;
    // The whole image, unscaled, with its top-left corner at (x, y).
    void drawAt (juce::Graphics& g, int x, int y) const;

private:
    const juce::Image* _forScale (juce::Graphics& g) const;

    juce::Image single_;
    juce::Image twin_;
};
