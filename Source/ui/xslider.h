#pragma once

#include "scaledimage.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The progress bar: a slider that draws itself from two images, a faint track over the whole
// width and the left part of a blue gradient as far as its value (0 to 1). No thumb, no text;
// its colour settings have no effect.
class XSlider : public juce::Slider
{
public:
    XSlider();
    ~XSlider() override;

    void paint (juce::Graphics& g) override;
    // A progress bar to a screen reader: its value 0 to 1, said as a percentage; read-only.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    ScaledImage fillImage_;
    ScaledImage trackImage_;
};
