#pragma once

#include "scaledimage.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The title bar's close button, drawn from two images: grey, and blue while the mouse is over it.
class XDocumentWindowButton : public juce::Button
{
public:
    explicit XDocumentWindowButton (const juce::String& name);
    ~XDocumentWindowButton() override = default;

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    ScaledImage normalImage_;
    ScaledImage overImage_;
};
