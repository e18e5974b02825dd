#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainContentComponent;
class XLookAndFeel;

// The installer's one window: borderless, a 52-pixel title bar with only the close button, the
// content component below it. Closing does nothing while an install runs.
class MainWindow : public juce::DocumentWindow
{
public:
    explicit MainWindow (const juce::String& title);
    ~MainWindow() override;

    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;
    // Keys that reach the window with no control focused go to the content's controls (Tab).
    bool keyPressed (const juce::KeyPress& key) override;

    MainContentComponent* getContent() const { return content_.get(); }

private:
    std::unique_ptr<MainContentComponent> content_;
    std::unique_ptr<XLookAndFeel> lookAndFeel_;
    std::unique_ptr<juce::Timer> repainter_;
};

// Owns the main window; the install controller creates it in its start-up.
class MainWindowHolder
{
public:
    // Creates the window (hidden), titled with the display name, the version and "安装程序".
    MainWindowHolder();
    ~MainWindowHolder();

    // Builds the content's widgets, shows the window and brings it to the foreground.
    void showAndActivate();

    void setCloseButtonEnabled (bool enabled);
    void destroyWindow();

    MainWindow* getWindow() const { return window_.get(); }
    MainContentComponent* getContent() const;

private:
    std::unique_ptr<MainWindow> window_;
};

// Brings the window to the foreground even when another process owns the active window.
void forceForeground (void* nativeHandle);

// The framework's peer of a window given by its native handle; null for none.
juce::ComponentPeer* peerOfNativeWindow (void* nativeHandle);

// A timer that keeps the window painting where the platform's vertical-blank signal never comes
// (Wine); null where it is not needed.
std::unique_ptr<juce::Timer> makeRepaintWorkaround (juce::Component& window);
