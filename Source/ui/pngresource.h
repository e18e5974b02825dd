#pragma once

#include <juce_graphics/juce_graphics.h>

// Decodes the executable's PNG resource with this id; an invalid image if it is missing or
// unreadable.
juce::Image loadPngResource (int id);
