#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The title bar's close button, drawn from two images: grey, and blue while the mouse is over it.
class XDocumentWindowButton : public juce::Button
{
public:
    explicit XDocumentWindowButton (const juce::String& name);
    ~XDocumentWindowButton() override = default;

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    const juce::Image& getNormalImage() const { return normalImage_; }
    const juce::Image& getOverImage() const { return overImage_; }

private:
    juce::Image normalImage_;
    juce::Image overImage_;
};
