/*
 * Paints the progress bar and reports it to screen readers, both reading the slider's current
 * value directly as a fraction from 0 to 1, so no second copy has to be kept in step.
 */
#include "xslider.h"

#include "productfacts.h"

#include <cmath>

namespace
{
constexpr int kImageWidth = 234;
constexpr int kImageHeight = 2;

class ProgressValue : public juce::AccessibilityValueInterface
{
public:
    explicit ProgressValue (juce::Slider& slider) : slider_ (slider) {}

    bool isReadOnly() const override { return true; }
    double getCurrentValue() const override { return slider_.getValue(); }
    // Rounds down, so 0.999 is spoken as "99%" and "100%" waits for the full value.
    juce::String getCurrentValueAsString() const override { return juce::String (static_cast<int> (std::floor (getCurrentValue() * 100.0))) + "%"; }
    void setValue (double) override {}
    void setValueAsString (const juce::String&) override {}
    AccessibleValueRange getRange() const override { return { { 0.0, 1.0 }, 0.01 }; }

private:
    juce::Slider& slider_;
};
} // namespace

XSlider::XSlider() : fillImage_ (product::kProgressFillImageId), trackImage_ (product::kProgressTrackImageId) {}

XSlider::~XSlider() = default;

std::unique_ptr<juce::AccessibilityHandler> XSlider::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::progressBar, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<ProgressValue> (*this) });
}

void XSlider::paint (juce::Graphics& g)
{
    const int width = getWidth();
    const int middle = getHeight() / 2;
    const double value = getValue();

    // The track goes first because the fill is painted over its left part.
    trackImage_.draw (g, 0, middle, width, kImageHeight, 0, 0, kImageWidth, kImageHeight);

    const int fillWidth = static_cast<int> (width * value);
    // Cropping the source by the same fraction reveals the gradient instead of squeezing it: at
    // 0.5, its left 117 of 234 pixels cover half the bar.
    const int sourceWidth = static_cast<int> (value * kImageWidth);
    // Either width can truncate to zero near the start: 0.004 gives 0.936 source pixels, hence no
    // fill.
    if (fillWidth > 0 && sourceWidth > 0)
        fillImage_.draw (g, 0, middle, fillWidth, kImageHeight, 0, 0, sourceWidth, kImageHeight);
}
