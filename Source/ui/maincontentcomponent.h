#pragma once

#include "xslider.h"

#include <cstdint>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// Everything below the title bar: logo, version badge, licence line, the primary button, the
// collapsible options panel (install directory, autostart), progress bar and status line; the four
// views (welcome, installing, finished, error) and the reactions to the user and to the controller.
class MainContentComponent : public juce::Component, public juce::Button::Listener, public juce::FilenameComponentListener
{
public:
    MainContentComponent();
    ~MainContentComponent() override;

    // Creates and places every widget, once, before the window is shown.
    void initialiseControls();

    void paint (juce::Graphics& g) override;
    void resized() override {}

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

    bool isOptionsExpanded() const { return optionsExpanded; }

    // The widgets, for the window's own tests.
    juce::Label* getVersionLabel() const { return versionLabel.get(); }
    juce::Label* getOptionsCaptionLabel() const { return optionsCaptionLabel.get(); }
    juce::FilenameComponent* getInstallDirChooser() const { return installDirChooser.get(); }
    XSlider* getProgressBar() const { return progressBar.get(); }
    juce::Label* getStatusLabel() const { return statusLabel.get(); }
    juce::Label* getAgreeLabel() const { return agreeLabel.get(); }
    juce::HyperlinkButton* getLicenceLink() const { return licenceLink.get(); }
    juce::TextButton* getInstallButton() const { return installButton.get(); }
    juce::TextButton* getExitButton() const { return exitButton.get(); }
    juce::TextButton* getLaunchButton() const { return launchButton.get(); }
    juce::TextButton* getMoreOptionsButton() const { return moreOptionsButton.get(); }
    juce::ToggleButton* getAutostartToggle() const { return autostartToggle.get(); }

private:
    bool validateInstallDir();
    void showInvalidDirMessage();
    void showDiskSpaceMessage();
    void showProgress (const wchar_t* word, uint32_t done, uint32_t total);
    void showResultMessage (const wchar_t* message);
    void setPanelSize (int height);
    int measuredWidth (const wchar_t* text) const;

    juce::Image logoImage;
    std::unique_ptr<juce::Label> versionLabel;
    std::unique_ptr<juce::Label> optionsCaptionLabel;
    std::unique_ptr<juce::FilenameComponent> installDirChooser;
    std::unique_ptr<XSlider> progressBar;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::Label> agreeLabel;
    std::unique_ptr<juce::HyperlinkButton> licenceLink;
    std::unique_ptr<juce::TextButton> installButton;
    std::unique_ptr<juce::TextButton> exitButton;
    std::unique_ptr<juce::TextButton> launchButton;
    std::unique_ptr<juce::TextButton> moreOptionsButton;
    std::unique_ptr<juce::ToggleButton> autostartToggle;
    bool optionsExpanded = false;
    juce::Font contentFont;
};

// The licence and privacy page opened by the licence link.
extern const char* const kLicencePageUrl;
