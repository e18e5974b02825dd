#pragma once

#include <juce_graphics/juce_graphics.h>

// A typeface that has the Chinese glyphs of the interface, where the framework cannot find one by
// name (Linux: its font scan skips font collections and has no glyph fallback, so the installed
// CJK font is loaded from its file). Null where the platform's own font handling suffices.
juce::Typeface::Ptr cjkTypeface();
