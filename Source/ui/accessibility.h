#pragma once

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>

// What a screen reader learns about the window's controls beyond what the framework's own
// handlers say: names in the interface's language, the options button's open or closed panel,
// and announcements of each view and result. On Windows the framework hands these to UI
// Automation; the Linux build has no screen reader bridge, and the same handlers serve its tests.

// A button as a screen reader should know it: the role given, its title (or its text), its tooltip
// as help, pressable, and for a tick box checkable and checked. The framework's own button handler
// also gives a tick box the English value "On" or "Off"; this one leaves that to the checked state,
// which screen readers say in the user's language. expanded, if given, makes the button one that
// opens and closes a panel.
class ButtonAccessibility : public juce::AccessibilityHandler
{
public:
    ButtonAccessibility (juce::Button& button, juce::AccessibilityRole role, std::function<bool()> expanded = {});

    juce::AccessibleState getCurrentState() const override;
    juce::String getTitle() const override;
    juce::String getHelp() const override;

private:
    juce::Button& button_;
    std::function<bool()> expanded_;
};

// Says text to a screen reader if one is running.
void announce (const juce::String& text);
