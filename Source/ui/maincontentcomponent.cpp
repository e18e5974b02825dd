#include "maincontentcomponent.h"

#include "colours.h"
#include "installdircheck.h"
#include "installer.h"
#include "installsettings.h"
#include "pngresource.h"
#include "twstring.h"
#include "twversion.h"

#include <cmath>

#ifndef INSTALLER_LICENCE_HOST
#define INSTALLER_LICENCE_HOST "www.brannock.example"
#endif

const char* const kLicencePageUrl = "https://" INSTALLER_LICENCE_HOST "/account/privacy_introduce/";

namespace
{
constexpr int kLogoImage = 103;
constexpr int kWindowWidth = 550;
constexpr int kCollapsedHeight = 410;
constexpr int kExpandedHeight = 468;

const wchar_t* const kDirectoryCaption = L"安装目录";
const wchar_t* const kAgreeText = L"我已阅读并同意";
const wchar_t* const kLicenceText = L"软件许可协议";
const wchar_t* const kInstallText = L"一键安装";
const wchar_t* const kExitText = L"退出";
const wchar_t* const kLaunchText = L"立即体验";
const wchar_t* const kMoreOptionsDown = L"更多选项 \u2193";
const wchar_t* const kMoreOptionsUp = L"更多选项 \u2191";
const wchar_t* const kAutostartText = L"开机自动启动";
const wchar_t* const kBrowseText = L"浏览";
const wchar_t* const kInstallingText = L"正在安装";
const wchar_t* const kExtractingText = L"正在解压";
const wchar_t* const kErrorText = L"发生错误了！";
const wchar_t* const kSuccessText = L"安装成功！";
const wchar_t* const kPackageDamagedText = L"安装包损坏，请重新下载！";
const wchar_t* const kCopyFailedText = L"复制文件失败，请重启后尝试。";
const wchar_t* const kInvalidDirText = L"安装目录非法，请重新选择！";

juce::String text (const std::wstring& wide)
{
    return juce::String::fromUTF8 (toUtf8 (wide).c_str());
}

void styleLabel (juce::Label& label, juce::Justification justification, juce::Colour textColour, juce::Colour background, const juce::Font& font)
{
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, textColour);
    label.setColour (juce::Label::backgroundColourId, background);
    label.setFont (font);
}

void styleButton (juce::TextButton& button, juce::Colour fill, juce::Colour textColour)
{
    button.setColour (juce::TextButton::buttonColourId, fill);
    button.setColour (juce::TextButton::buttonOnColourId, fill);
    button.setColour (juce::TextButton::textColourOnId, textColour);
    button.setColour (juce::TextButton::textColourOffId, textColour);
}
} // namespace

MainContentComponent::MainContentComponent() = default;

MainContentComponent::~MainContentComponent()
{
    autostartToggle.reset();
    moreOptionsButton.reset();
    launchButton.reset();
    exitButton.reset();
    installButton.reset();
    licenceLink.reset();
    agreeLabel.reset();
    statusLabel.reset();
    progressBar.reset();
    installDirChooser.reset();
    optionsCaptionLabel.reset();
    versionLabel.reset();
}

int MainContentComponent::measuredWidth (const wchar_t* wide) const
{
    return static_cast<int> (std::ceil (contentFont.getStringWidthFloat (text (wide))));
}

void MainContentComponent::initialiseControls()
{
    contentFont = juce::Font ("Microsoft YaHei UI", 14.0f, juce::Font::plain);
    logoImage = loadPngResource (kLogoImage);

    versionLabel = std::make_unique<juce::Label>();
    addAndMakeVisible (*versionLabel);
    styleLabel (*versionLabel, juce::Justification::centred, colours::textBright, colours::badgeBackground, contentFont);
    const std::wstring version = L"v" + versionToString (InstallSettings::getVersion());
    versionLabel->setText (text (version), juce::dontSendNotification);
    versionLabel->setBounds (225, 160, measuredWidth (version.c_str()) + 60, 16);

    optionsCaptionLabel = std::make_unique<juce::Label>();
    addAndMakeVisible (*optionsCaptionLabel);
    styleLabel (*optionsCaptionLabel, juce::Justification::centredLeft, colours::textDim, colours::transparent, contentFont);
    optionsCaptionLabel->setBounds (16, 340, 300, 12);

    installDirChooser = std::make_unique<juce::FilenameComponent> (
        "Directory", juce::File (text (InstallerApp::instance()->getInstallPath())), false, true, true, juce::String(), juce::String(),
        juce::String());
    addChildComponent (*installDirChooser);
    installDirChooser->setBrowseButtonText (text (kBrowseText));
    installDirChooser->setBounds (16, 358, 518, 28);
    installDirChooser->addListener (this);

    progressBar = std::make_unique<XSlider>();
    progressBar->setRange (0.0, 1.0, 0.01);
    progressBar->setSliderStyle (juce::Slider::LinearBar);
    progressBar->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    progressBar->setBounds ((getWidth() - 238) / 2, 200, 238, 20);
    progressBar->setEnabled (false);
    addAndMakeVisible (*progressBar);

    statusLabel = std::make_unique<juce::Label>();
    addChildComponent (*statusLabel);
    styleLabel (*statusLabel, juce::Justification::centredLeft, colours::textDim, colours::transparent, contentFont);
    statusLabel->setBounds (234, 226, 120, 12);

    const int agreeWidth = measuredWidth (kAgreeText);
    agreeLabel = std::make_unique<juce::Label>();
    addChildComponent (*agreeLabel);
    styleLabel (*agreeLabel, juce::Justification::centred, colours::textDim, colours::transparent, contentFont);
    agreeLabel->setText (text (kAgreeText), juce::dontSendNotification);
    agreeLabel->setBounds (199, 256, agreeWidth + 1, 12);

    licenceLink = std::make_unique<juce::HyperlinkButton> (text (kLicenceText), juce::URL (kLicencePageUrl));
    addChildComponent (*licenceLink);
    licenceLink->setColour (juce::HyperlinkButton::textColourId, colours::accentBlue);
    licenceLink->setFont (contentFont, false, juce::Justification::centred);
    licenceLink->setBounds (agreeLabel->getRight(), 256, measuredWidth (kLicenceText) + 1, 12);
    licenceLink->addListener (this);

    installButton = std::make_unique<juce::TextButton>();
    addChildComponent (*installButton);
    installButton->setButtonText (text (kInstallText));
    installButton->setBounds (192, 190, 168, 44);
    styleButton (*installButton, colours::accentBlue, colours::textBright);
    installButton->addListener (this);

    exitButton = std::make_unique<juce::TextButton> (text (kExitText));
    addChildComponent (*exitButton);
    exitButton->setBounds (192, 190, 168, 44);
    styleButton (*exitButton, colours::buttonGrey, colours::textDim);
    exitButton->addListener (this);

    launchButton = std::make_unique<juce::TextButton> (text (kLaunchText));
    addChildComponent (*launchButton);
    launchButton->setBounds (192, 190, 168, 44);
    styleButton (*launchButton, colours::accentBlue, colours::textBright);
    launchButton->addListener (this);

    moreOptionsButton = std::make_unique<juce::TextButton> (text (kMoreOptionsDown));
    addChildComponent (*moreOptionsButton);
    moreOptionsButton->setBounds (440, 318, 100, 30);
    styleButton (*moreOptionsButton, colours::transparent, colours::textDim);
    moreOptionsButton->addListener (this);

    autostartToggle = std::make_unique<juce::ToggleButton> (text (kAutostartText));
    addChildComponent (*autostartToggle);
    autostartToggle->setBounds (16, 388, 80, 28);
    autostartToggle->setColour (juce::ToggleButton::textColourId, colours::textDim);
    autostartToggle->setToggleState (InstallSettings::getAutostart(), juce::dontSendNotification);
    autostartToggle->addListener (this);

    collapseOptions();
}

void MainContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (colours::windowBackground);
    if (logoImage.isValid())
        g.drawImageAt (logoImage, 225, 27);
}

//==============================================================================
void MainContentComponent::setPanelSize (int height)
{
    setSize (kWindowWidth, height);
    if (auto* peer = getPeer())
        peer->getComponent().setSize (kWindowWidth, height);
}

void MainContentComponent::collapseOptions()
{
    optionsExpanded = false;
    optionsCaptionLabel->setVisible (false);
    installDirChooser->setVisible (optionsExpanded);
    autostartToggle->setVisible (optionsExpanded);
    moreOptionsButton->setButtonText (text (kMoreOptionsDown));
    setPanelSize (kCollapsedHeight);
}

void MainContentComponent::expandOptions()
{
    optionsExpanded = true;
    optionsCaptionLabel->setVisible (true);
    installDirChooser->setVisible (optionsExpanded);
    autostartToggle->setVisible (optionsExpanded);
    moreOptionsButton->setButtonText (text (kMoreOptionsUp));
    setPanelSize (kExpandedHeight);
}

void MainContentComponent::toggleOptions()
{
    if (optionsExpanded)
        collapseOptions();
    else
        expandOptions();
}

//==============================================================================
void MainContentComponent::showWelcomeView()
{
    optionsCaptionLabel->setText (text (kDirectoryCaption), juce::dontSendNotification);
    for (juce::Component* shown : { static_cast<juce::Component*> (versionLabel.get()), static_cast<juce::Component*> (statusLabel.get()),
                                    static_cast<juce::Component*> (installDirChooser.get()), static_cast<juce::Component*> (agreeLabel.get()),
                                    static_cast<juce::Component*> (licenceLink.get()), static_cast<juce::Component*> (installButton.get()) })
        shown->setVisible (true);
    exitButton->setVisible (false);
    progressBar->setVisible (false);
    moreOptionsButton->setVisible (true);
}

void MainContentComponent::showInstallingView()
{
    statusLabel->setText (text (kInstallingText), juce::dontSendNotification);
    installDirChooser->setVisible (false);
    installButton->setVisible (false);
    exitButton->setVisible (false);
    licenceLink->setVisible (false);
    agreeLabel->setVisible (false);
    statusLabel->setVisible (true);
    progressBar->setVisible (true);
    moreOptionsButton->setVisible (false);
    collapseOptions();
}

void MainContentComponent::showFinishedView()
{
    progressBar->setVisible (false);
    statusLabel->setVisible (false);
    launchButton->setVisible (true);
    licenceLink->setVisible (false);
    agreeLabel->setVisible (false);
    moreOptionsButton->setVisible (false);
    collapseOptions();
}

void MainContentComponent::showErrorView()
{
    statusLabel->setText (text (kErrorText), juce::dontSendNotification);
    statusLabel->setVisible (true);
    launchButton->setVisible (false);
    exitButton->setVisible (true);
    licenceLink->setVisible (false);
    agreeLabel->setVisible (false);
    progressBar->setVisible (false);
    moreOptionsButton->setVisible (false);
    collapseOptions();
}

//==============================================================================
void MainContentComponent::showProgress (const wchar_t* word, uint32_t done, uint32_t total)
{
    const uint32_t percent = total == 0 ? 0 : static_cast<uint32_t> (static_cast<uint64_t> (done) * 100 / total);
    std::wstring line = word;
    if (percent != 0)
        line += L"\uff08" + toDecimalString (percent) + L"%\uff09";
    statusLabel->setText (text (line), juce::dontSendNotification);
    progressBar->setValue (total == 0 ? 0.0 : static_cast<double> (done) / static_cast<double> (total), juce::sendNotificationAsync);
}

void MainContentComponent::showExtractProgress (uint32_t done, uint32_t total)
{
    showProgress (kExtractingText, done, total);
}

void MainContentComponent::showInstallProgress (uint32_t done, uint32_t total)
{
    showProgress (kInstallingText, done, total);
}

void MainContentComponent::showResultMessage (const wchar_t* message)
{
    statusLabel->setText (text (message), juce::dontSendNotification);
    const int width = static_cast<int> (std::ceil (statusLabel->getFont().getStringWidthFloat (text (message))));
    statusLabel->setBounds ((getWidth() - width) / 2, 246, width + 6, 12);
}

void MainContentComponent::showSuccessMessage()
{
    showResultMessage (kSuccessText);
    statusLabel->setVisible (true);
}

void MainContentComponent::showPackageDamagedMessage()
{
    showResultMessage (kPackageDamagedText);
    exitButton->setVisible (true);
}

void MainContentComponent::showCopyFailedMessage()
{
    showResultMessage (kCopyFailedText);
    exitButton->setVisible (true);
}

//==============================================================================
void MainContentComponent::buttonClicked (juce::Button* button)
{
    InstallerApp* const controller = InstallerApp::instance();
    if (button == installButton.get())
    {
        if (validateInstallDir())
        {
            auto* peer = getPeer();
            controller->startInstall (peer != nullptr ? peer->getNativeHandle() : nullptr);
        }
    }
    else if (button == exitButton.get())
    {
        controller->quit();
    }
    else if (button == launchButton.get())
    {
        controller->launchProductAndQuit();
    }
    else if (button == moreOptionsButton.get())
    {
        toggleOptions();
    }
    else if (button == autostartToggle.get())
    {
        InstallSettings::setAutostart (autostartToggle->getToggleState());
    }
}

void MainContentComponent::filenameComponentChanged (juce::FilenameComponent* component)
{
    if (component == nullptr)
        return;
    const juce::String path = component->getCurrentFile().getFullPathName();
    const juce::String separator = juce::File::getSeparatorString();
    if (path.endsWith (separator + "Tarnwick"))
        return;
    component->setCurrentFile (juce::File (path + separator + "Brannock" + separator + "Tarnwick"), false, juce::sendNotificationAsync);
}

bool MainContentComponent::validateInstallDir()
{
    const std::wstring directory = utf8ToWide (installDirChooser->getCurrentFileText().toStdString());
    switch (checkInstallDir (directory))
    {
        case InstallDirCheck::Invalid: showInvalidDirMessage(); return false;
        case InstallDirCheck::NoSpace: showDiskSpaceMessage(); return false;
        case InstallDirCheck::Accepted: break;
    }
    return true;
}

void MainContentComponent::showInvalidDirMessage()
{
    optionsCaptionLabel->setText (text (kInvalidDirText), juce::dontSendNotification);
    expandOptions();
}

void MainContentComponent::showDiskSpaceMessage()
{
    const std::wstring message = L"安装磁盘空间不足（需" + toDecimalString (kRequiredFreeMegabytes) + L"M），请重新选择！";
    optionsCaptionLabel->setText (text (message), juce::dontSendNotification);
    expandOptions();
}
