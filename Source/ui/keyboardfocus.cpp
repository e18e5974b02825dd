/*
 * Walks the component tree to list the controls that can take the focus, and moves the focus round
 * that list. The list is built afresh at each request, so nothing has to be told when a view
 * changes. Tab in handleKey and the framework's own moves both go through Traverser and so agree
 * on the order. The ring is one flag for the whole process: Tab sets it, MouseWatcher clears it,
 * and drawRing reads it while a control paints.
 */
#include "keyboardfocus.h"

#include "colours.h"

#include <algorithm>

namespace keyboardfocus
{
namespace
{
bool shown = false; // message thread only

void collect (juce::Component& container, juce::Component& parent, std::vector<juce::Component*>& controls)
{
    for (auto* child : parent.getChildren())
    {
        // A hidden or disabled component takes everything inside it out of the list as well.
        if (! child->isVisible() || ! child->isEnabled())
            continue;
        const auto area = container.getLocalArea (child, child->getLocalBounds());
        // Both areas are in the container's coordinates; a control only partly inside still
        // counts.
        if (child->getWantsKeyboardFocus() && area.intersects (container.getLocalBounds()))
            controls.push_back (child);
        collect (container, *child, controls);
    }
}
} // namespace

std::vector<juce::Component*> reachableControls (juce::Component& container)
{
    std::vector<juce::Component*> controls;
    // collect looks only at the flags below the container, so a container that is itself out of
    // view is dealt with here.
    if (! container.isShowing())
        return controls;
    collect (container, container, controls);
    const auto topLeft = [&container] (juce::Component* c) { return container.getLocalPoint (c, juce::Point<int>()); };
    // A control at (200, 10) comes before one at (20, 40), which comes before one at (120, 40);
    // equal places keep the tree's order.
    std::stable_sort (controls.begin(), controls.end(), [&] (juce::Component* a, juce::Component* b) {
        const auto pa = topLeft (a);
        const auto pb = topLeft (b);
        return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
    });
    return controls;
}

juce::Component* Traverser::getDefaultComponent (juce::Component*)
{
    const auto controls = reachableControls (container_);
    return controls.empty() ? nullptr : controls.front();
}

juce::Component* Traverser::_step (juce::Component* current, bool forwards)
{
    const auto controls = reachableControls (container_);
    if (controls.empty())
        return nullptr;
    const auto at = std::find (controls.begin(), controls.end(), current);
    // With no current control, or one no longer reachable, going forwards starts at the first and
    // going backwards at the last.
    if (at == controls.end())
        return forwards ? controls.front() : controls.back();
    // Stepping back adds size - 1 because the unsigned index must not go below zero: from the
    // first of three, (0 + 2) % 3 gives 2, the last.
    const auto index = static_cast<size_t> (at - controls.begin());
    // Round the view: after the last control comes the first again.
    return controls[(index + (forwards ? 1 : controls.size() - 1)) % controls.size()];
}

juce::Component* Traverser::getNextComponent (juce::Component* current)
{
    return _step (current, true);
}

juce::Component* Traverser::getPreviousComponent (juce::Component* current)
{
    return _step (current, false);
}

std::vector<juce::Component*> Traverser::getAllComponents (juce::Component*)
{
    return reachableControls (container_);
}

bool handleKey (juce::Component& container, const juce::KeyPress& key)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && ! container.isParentOf (focused))
        focused = nullptr;

    if (key.isKeyCode (juce::KeyPress::tabKey) && ! key.getModifiers().isCommandDown() && ! key.getModifiers().isAltDown())
    {
        Traverser traverser (container);
        auto* next = key.getModifiers().isShiftDown() ? traverser.getPreviousComponent (focused) : traverser.getNextComponent (focused);
        if (next != nullptr)
        {
            showRing (true);
            next->grabKeyboardFocus();
        }
        return true; // with nothing to reach, Tab still belongs to the window
    }

    // The comparison takes in the modifiers too, so Ctrl+Space is left unused.
    if (key == juce::KeyPress (juce::KeyPress::spaceKey) && focused != nullptr && focused->isShowing() && focused->isEnabled())
    {
        if (auto* button = dynamic_cast<juce::Button*> (focused))
        {
            // The click is posted, not made here: the listeners run after this key press has been
            // handled.
            button->triggerClick();
            return true;
        }
        if (auto* box = dynamic_cast<juce::ComboBox*> (focused))
        {
            box->showPopup();
            return true;
        }
    }
    return false;
}

bool ringShown()
{
    return shown;
}

void showRing (bool show)
{
    if (shown == show)
        return;
    shown = show;
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->repaint();
}

void drawRing (juce::Graphics& g, const juce::Component& component, juce::Rectangle<float> bounds, float cornerSize)
{
    if (! shown || ! component.hasKeyboardFocus (false))
        return;
    // The 2 pixel line is centred on its path, so drawing it 1 pixel in keeps it within bounds.
    g.setColour (colours::textBright);
    g.drawRoundedRectangle (bounds.reduced (1.0f), cornerSize, 2.0f);
}

MouseWatcher::MouseWatcher()
{
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

MouseWatcher::~MouseWatcher()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
}

void MouseWatcher::mouseDown (const juce::MouseEvent&)
{
    showRing (false);
}
} // namespace keyboardfocus
