#pragma once

#include "keyboardfocus.h"
#include "scaledimage.h"
#include "xslider.h"

#include <cstdint>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// Everything below the title bar: logo, version badge, licence line, the primary button, the
// collapsible options panel (install directory, autostart), progress bar and status line; the four
// views (welcome, installing, finished, error) and the reactions to the user and to the controller.
class MainContentComponent : public juce::Component,
                             public juce::Button::Listener,
                             public juce::FilenameComponentListener,
                             private juce::FocusChangeListener
{
public:
    MainContentComponent();
    ~MainContentComponent() override;

    // Creates and places every widget, once, before the window is shown.
    void initialiseControls();

    void paint (juce::Graphics& g) override;
    void resized() override {}
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    // Tab, Shift+Tab and Space (keyboardfocus.h).
    bool keyPressed (const juce::KeyPress& key) override;
    // The control that last had the keyboard focus gets it back once the window is active again
    // (a folder dialog or message box closed, the user came back to the window), so that the
    // keyboard goes on from where it was.
    void restoreKeyboardFocus();

    void buttonClicked (juce::Button* button) override;
    void filenameComponentChanged (juce::FilenameComponent* component) override;

    void collapseOptions();
    void expandOptions();
    void toggleOptions();

    void showWelcomeView();
    void showInstallingView();
    void showFinishedView();
    void showErrorView();

    void showExtractProgress (uint32_t done, uint32_t total);
    void showInstallProgress (uint32_t done, uint32_t total);
    void showSuccessMessage();
    void showPackageDamagedMessage();
    void showCopyFailedMessage();
    // What a refused install directory shows: the options panel open with the reason.
    void showInvalidDirMessage();
    void showDiskSpaceMessage();

    bool isOptionsExpanded() const { return optionsExpanded_; }

    // The widgets, for the window's own tests.
    juce::Label* getVersionLabel() const { return versionLabel_.get(); }
    juce::Label* getOptionsCaptionLabel() const { return optionsCaptionLabel_.get(); }
    juce::FilenameComponent* getInstallDirChooser() const { return installDirChooser_.get(); }
    XSlider* getProgressBar() const { return progressBar_.get(); }
    juce::Label* getStatusLabel() const { return statusLabel_.get(); }
    juce::Label* getAgreeLabel() const { return agreeLabel_.get(); }
    juce::HyperlinkButton* getLicenceLink() const { return licenceLink_.get(); }
    juce::TextButton* getInstallButton() const { return installButton_.get(); }
    juce::TextButton* getExitButton() const { return exitButton_.get(); }
    juce::TextButton* getLaunchButton() const { return launchButton_.get(); }
    juce::TextButton* getMoreOptionsButton() const { return moreOptionsButton_.get(); }
    juce::ToggleButton* getAutostartToggle() const { return autostartToggle_.get(); }

private:
    bool _validateInstallDir();
    void _showProgress (const wchar_t* word, uint32_t done, uint32_t total);
    void _showResultMessage (const wchar_t* message);
    void _setPanelSize (int height);
    int _measuredWidth (const std::wstring& text) const;
    void _addLabels();
    void _addTextButtons();
    // Keeps lastFocused_: the control of this content that last had the keyboard focus.
    void globalFocusChanged (juce::Component* focused) override;

    ScaledImage logoImage_;
    std::unique_ptr<juce::Label> versionLabel_;
    std::unique_ptr<juce::Label> optionsCaptionLabel_;
    std::unique_ptr<juce::FilenameComponent> installDirChooser_;
    std::unique_ptr<XSlider> progressBar_;
    std::unique_ptr<juce::Label> statusLabel_;
    std::unique_ptr<juce::Label> agreeLabel_;
    std::unique_ptr<juce::HyperlinkButton> licenceLink_;
    std::unique_ptr<juce::TextButton> installButton_;
    std::unique_ptr<juce::TextButton> exitButton_;
    std::unique_ptr<juce::TextButton> launchButton_;
    std::unique_ptr<juce::TextButton> moreOptionsButton_;
    std::unique_ptr<juce::ToggleButton> autostartToggle_;
    bool optionsExpanded_ = false;
    juce::Font contentFont_;
    keyboardfocus::MouseWatcher mouseWatcher_;
    juce::Component::SafePointer<juce::Component> lastFocused_;
};

// The licence and privacy page opened by the licence link.
extern const char* const kLicencePageUrl;
