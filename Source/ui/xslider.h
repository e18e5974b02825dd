#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The progress bar: a linear bar slider from 0 to 1 that the user cannot drag.
class XSlider : public juce::Slider
{
public:
    XSlider() = default;
};
