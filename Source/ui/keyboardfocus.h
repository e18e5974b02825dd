#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The window used from the keyboard. Tab and Shift+Tab go round the controls the view shows, in
// reading order; Return presses the focused button (the framework's own handling) and Space does
// too, flipping a tick box or opening the directory field's list. The focus ring is drawn only
// while the focus is moved with the keyboard: any mouse press hides it, so that the window used
// with the mouse looks exactly as it always has.
namespace keyboardfocus
{
// The controls of container that Tab reaches, in reading order (top to bottom, then left to
// right): showing, enabled, wanting the focus, and inside the container's area (a control placed
// below a collapsed panel is out of sight, so out of reach).
std::vector<juce::Component*> reachableControls (juce::Component& container);

// The container's traversal order, for the framework's own focus moves (a focused control being
// hidden passes the focus on to the first of the view).
class Traverser : public juce::ComponentTraverser
{
public:
    explicit Traverser (juce::Component& container) : container_ (container) {}

    juce::Component* getDefaultComponent (juce::Component* parent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

private:
    juce::Component* _step (juce::Component* current, bool forwards);

    juce::Component& container_;
};

// Tab, Shift+Tab and Space for the controls of container; true if the key was used.
bool handleKey (juce::Component& container, const juce::KeyPress& key);

// Whether the focused control shows its ring; set by the keyboard, cleared by the mouse.
bool ringShown();
void showRing (bool shown);

// Outlines bounds in the window's bright text colour if component has the keyboard focus and the
// ring is shown.
void drawRing (juce::Graphics& g, const juce::Component& component, juce::Rectangle<float> bounds, float cornerSize);

// Hides the ring at every mouse press in the process while it exists (one per window).
class MouseWatcher : private juce::MouseListener
{
public:
    MouseWatcher();
    ~MouseWatcher() override;

private:
    void mouseDown (const juce::MouseEvent&) override;
};
} // namespace keyboardfocus
