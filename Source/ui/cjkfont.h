#pragma once

#include <juce_graphics/juce_graphics.h>

// The typeface for a font of the interface, where the framework's own choice lacks the Chinese
// glyphs; null where it suffices.
// Linux: the framework's font scan skips font collections and has no glyph fallback, so the
// installed CJK font is loaded from its file and used for all text.
// Windows: text in the framework's default typeface is drawn in "Microsoft Yahei".
juce::Typeface::Ptr cjkTypefaceFor (const juce::Font& font);
