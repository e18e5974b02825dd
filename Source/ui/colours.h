#pragma once

#include <juce_graphics/juce_graphics.h>

// The window's colours (ARGB), shared by the content and the look and feel.
namespace colours
{
const juce::Colour windowBackground (0xFF24262D);
const juce::Colour textBright (0xFFF1F2F3);
const juce::Colour textDim (0x80F1F2F3);
const juce::Colour accentBlue (0xFF008EE8);
const juce::Colour buttonGrey (0xFF3F444D);
const juce::Colour badgeBackground (0xFF292C34);
const juce::Colour transparent (0x00000000);
const juce::Colour black (0xFF000000);
const juce::Colour tickGrey (0xFF808080); // the framework's grey
} // namespace colours
