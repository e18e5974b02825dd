#include "mainwindow.h"

#include "colours.h"
#include "installer.h"
#include "installsettings.h"
#include "maincontentcomponent.h"
#include "twstring.h"
#include "twversion.h"
#include "xlookandfeel.h"

namespace
{
constexpr int kWindowWidth = 550;
constexpr int kWindowHeight = 410;
constexpr int kTitleBarHeight = 52;
} // namespace

MainWindow::MainWindow (const juce::String& title)
    : juce::DocumentWindow (title, colours::windowBackground, juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (false);
    setTitleBarHeight (kTitleBarHeight);

    ownedContent = std::make_unique<MainContentComponent>();
    ownedContent->setSize (kWindowWidth, kWindowHeight);
    setContentNonOwned (ownedContent.get(), true);

    centreAroundComponent (nullptr, getWidth(), getHeight());
    setSize (kWindowWidth, kWindowHeight);

    ownedLookAndFeel = std::make_unique<XLookAndFeel>();
    setLookAndFeel (ownedLookAndFeel.get());
    // Text resolves its typeface through the default look and feel.
    juce::LookAndFeel::setDefaultLookAndFeel (ownedLookAndFeel.get());
    repainter = makeRepaintWorkaround (*this);
}

MainWindow::~MainWindow()
{
    repainter.reset();
    clearContentComponent();
    setLookAndFeel (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    ownedLookAndFeel.reset();
    ownedContent.reset();
}

void MainWindow::activeWindowStatusChanged()
{
    juce::ResizableWindow::activeWindowStatusChanged();
}

void MainWindow::closeButtonPressed()
{
    juce::Button* const close = getCloseButton();
    if (close != nullptr && close->isEnabled())
        InstallerApp::instance()->quit();
}

//==============================================================================
MainWindowHolder::MainWindowHolder()
{
    const std::wstring title = InstallSettings::getDisplayName() + versionToString (InstallSettings::getVersion()) + L"\u5b89\u88c5\u7a0b\u5e8f";
    window = std::make_unique<MainWindow> (juce::String::fromUTF8 (toUtf8 (title).c_str()));
}

MainWindowHolder::~MainWindowHolder() = default;

MainContentComponent* MainWindowHolder::getContent() const
{
    return window != nullptr ? window->getContent() : nullptr;
}

void MainWindowHolder::showAndActivate()
{
    if (window == nullptr)
        return;
    window->getContent()->initialiseControls();
    window->setVisible (true);
    auto* peer = window->getContent()->getPeer();
    forceForeground (peer != nullptr ? peer->getNativeHandle() : nullptr);
}

void MainWindowHolder::setCloseButtonEnabled (bool enabled)
{
    if (window != nullptr)
        if (juce::Button* close = window->getCloseButton())
            close->setEnabled (enabled);
}

void MainWindowHolder::destroyWindow()
{
    if (window == nullptr)
        return;
    window->setVisible (false);
    window.reset();
}
