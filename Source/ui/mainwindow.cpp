/*
 * Builds the installer's window, ties its lifetime to that of the content, the look and the
 * repaint timer, and gives other code a holder to reach it through. MainWindowHolder makes the
 * window hidden; showAndActivate then fills in the controls, shows it and brings it forward. After
 * destroyWindow the holder stays usable: its calls do nothing and getContent gives null. The close
 * button's enabled state doubles as the lock on closing, set through the holder and read by
 * closeButtonPressed.
 */
#include "mainwindow.h"

#include "colours.h"
#include "displayscale.h"
#include "frameworktexts.h"
#include "installer.h"
#include "installsettings.h"
#include "interfacetexts.h"
#include "jucetext.h"
#include "maincontentcomponent.h"
#include "twversion.h"
#include "windowlayout.h"
#include "xlookandfeel.h"

MainWindow::MainWindow (const juce::String& title) : juce::DocumentWindow (title, colours::windowBackground, juce::DocumentWindow::closeButton, true)
{
    useInterfaceLanguageForFrameworkTexts();
    setUsingNativeTitleBar (false);
    setTitleBarHeight (layout::kTitleBarHeight);

    content_ = std::make_unique<MainContentComponent>();
    content_->setSize (layout::kWindowWidth, layout::kCollapsedHeight);
    setContentNonOwned (content_.get(), true);

    centreAroundComponent (nullptr, getWidth(), getHeight());
    setSize (layout::kWindowWidth, layout::kCollapsedHeight);

    lookAndFeel_ = std::make_unique<XLookAndFeel>();
    // The framework rebuilds the title bar's buttons when the look changes, which is how
    // XLookAndFeel::createDocumentWindowButton comes to supply the close button.
    setLookAndFeel (lookAndFeel_.get());
    // Text resolves its typeface through the default look and feel.
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel_.get());
    repainter_ = makeRepaintWorkaround (*this);
}

MainWindow::~MainWindow()
{
    // Teardown follows who refers to whom: the timer works on this window, the window holds the
    // content only by plain pointer, and a look must outlive its use by components.
    repainter_.reset();
    clearContentComponent();
    setLookAndFeel (nullptr);
    // Another window may have made its own the default since: that one stays.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel_.get())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel_.reset();
    content_.reset();
}

void MainWindow::activeWindowStatusChanged()
{
    // DocumentWindow's own version would also enable or disable the title bar buttons with the
    // window's activity, so that activating the window would unlock closing in the middle of an
    // install.
    juce::ResizableWindow::activeWindowStatusChanged();
    if (isActiveWindow() && content_ != nullptr)
        content_->restoreKeyboardFocus();
}

void MainWindow::closeButtonPressed()
{
    // Requests from the window manager arrive here too, not only clicks, so the button's state is
    // checked again.
    juce::Button* const close = getCloseButton();
    if (close != nullptr && close->isEnabled())
        InstallerApp::instance()->quit();
}

bool MainWindow::keyPressed (const juce::KeyPress& key)
{
    // A key from a control of the content has been through the content's own handling already.
    const bool fromContent = content_ != nullptr && content_->isParentOf (juce::Component::getCurrentlyFocusedComponent());
    return (content_ != nullptr && ! fromContent && content_->keyPressed (key)) || juce::DocumentWindow::keyPressed (key);
}

//==============================================================================
MainWindowHolder::MainWindowHolder()
{
    applyDesktopScale(); // before the window exists: it is made at that scale
    const std::wstring title = InstallSettings::getDisplayName() + versionToString (InstallSettings::getVersion()) + texts::kWindowTitleSuffix;
    window_ = std::make_unique<MainWindow> (toJuceString (title));
}

MainWindowHolder::~MainWindowHolder() = default;

MainContentComponent* MainWindowHolder::getContent() const
{
    return window_ != nullptr ? window_->getContent() : nullptr;
}

void MainWindowHolder::showAndActivate()
{
    if (window_ == nullptr)
        return;
    window_->getContent()->initialiseControls();
    window_->setVisible (true);
    auto* peer = window_->getContent()->getPeer();
    forceForeground (peer != nullptr ? peer->getNativeHandle() : nullptr);
}

void MainWindowHolder::setCloseButtonEnabled (bool enabled)
{
    if (window_ != nullptr)
        if (juce::Button* close = window_->getCloseButton())
            close->setEnabled (enabled);
}

void MainWindowHolder::destroyWindow()
{
    if (window_ == nullptr)
        return;
    window_->setVisible (false);
    window_.reset();
}

juce::ComponentPeer* peerOfNativeWindow (void* nativeHandle)
{
    if (nativeHandle == nullptr)
        return nullptr;
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && peer->getNativeHandle() == nativeHandle)
            return peer;
    return nullptr;
}
