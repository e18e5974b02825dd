#pragma once

#include "twstring.h"

#include <juce_core/juce_core.h>

#include <string>

// Wide text as the framework's string: the interface's texts cross into UTF-8 only here.
inline juce::String toJuceString (const std::wstring& wide)
{
    return juce::String::fromUTF8 (toUtf8 (wide).c_str());
}
