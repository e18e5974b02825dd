#include "accessibility.h"

namespace
{
juce::AccessibilityActions buttonActions (juce::Button& button)
{
    auto actions = juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, [&button] { button.triggerClick(); });
    // Decided at construction, so the button must be toggleable before its handler is made.
    if (button.isToggleable())
        actions.addAction (juce::AccessibilityActionType::toggle, [&button] { button.triggerClick(); });
    return actions;
}

juce::StringArray& announced() // message thread only
{
    static juce::StringArray texts;
    return texts;
}
} // namespace

ButtonAccessibility::ButtonAccessibility (juce::Button& button, juce::AccessibilityRole role, std::function<bool()> expanded)
    : juce::AccessibilityHandler (button, role, buttonActions (button)), button_ (button), expanded_ (std::move (expanded))
{}

juce::AccessibleState ButtonAccessibility::getCurrentState() const
{
    auto state = juce::AccessibilityHandler::getCurrentState();
    if (button_.isToggleable())
    {
        state = state.withCheckable();
        if (button_.getToggleState())
            state = state.withChecked();
    }
    // Without a function the button reports neither expanded nor collapsed.
    if (expanded_)
        state = expanded_() ? state.withExpandable().withExpanded() : state.withExpandable().withCollapsed();
    return state;
}

juce::String ButtonAccessibility::getTitle() const
{
    const juce::String title = juce::AccessibilityHandler::getTitle();
    return title.isNotEmpty() ? title : button_.getButtonText();
}

juce::String ButtonAccessibility::getHelp() const
{
    return button_.getTooltip();
}

void announce (const juce::String& text)
{
    juce::StringArray& texts = announced();
    texts.add (text);
    // Adding a 65th text drops the oldest, which bounds the list.
    if (texts.size() > 64)
        texts.remove (0);
    juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::high);
}

juce::StringArray announcements()
{
    return announced();
}
