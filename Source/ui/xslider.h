#pragma once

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

private:
    juce::Image fillImage_;
    juce::Image trackImage_;
};
