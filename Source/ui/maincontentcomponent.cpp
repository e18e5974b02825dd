/*
 * Builds the installer's widgets once, then moves between views by switching their visibility,
 * their texts and the height of the window. The constructor makes no widget, so initialiseControls
 * has to run before the view, progress and message methods. Each view method changes only some of
 * the widgets and counts on what the view before it left, so their order matters. User actions
 * arrive in buttonClicked and filenameComponentChanged; the install button starts an install only
 * after _validateInstallDir has handed the accepted directory to InstallerApp. Progress and
 * results are written to one shared status line.
 */
#include "maincontentcomponent.h"

#include "accessibility.h"
#include "colours.h"
#include "desktopuser.h"
#include "installdircheck.h"
#include "installer.h"
#include "installsettings.h"
#include "interfacetexts.h"
#include "jucetext.h"
#include "keyboardfocus.h"
#include "productfacts.h"
#include "twpath.h"
#include "twversion.h"
#include "windowlayout.h"

#include <cmath>

#ifndef INSTALLER_LICENCE_HOST
// A build can define another host. It has to be a string literal, since it is joined to its
// neighbours at compile time below.
#define INSTALLER_LICENCE_HOST "www.brannock.example"
#endif

const char* const kLicencePageUrl = "https://" INSTALLER_LICENCE_HOST "/account/privacy_introduce/";

namespace
{
// The licence page opens in the user's browser as the desktop's user: the installer may run
// elevated, web content must not.
class XLicenceLink : public juce::HyperlinkButton
{
public:
    using juce::HyperlinkButton::HyperlinkButton;

private:
    // The base version is not called, as it would open the browser straight from this process.
    // toString (true) keeps the parameters of the address.
    void clicked() override { startAsDesktopUser (utf8ToWide (getURL().toString (true).toStdString())); }

    // The framework draws the link itself; the ring goes over it.
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override
    {
        juce::HyperlinkButton::paintButton (g, isMouseOver, isButtonDown);
        keyboardfocus::drawRing (g, *this, getLocalBounds().toFloat(), 2.0f);
    }
};

// The options button opens and closes the panel: a screen reader says which.
class XOptionsButton : public juce::TextButton
{
public:
    // The state is asked for through a function, not passed as a value, because the panel opens
    // and closes long after the button is made.
    XOptionsButton (const juce::String& text, std::function<bool()> expanded) : juce::TextButton (text), expanded_ (std::move (expanded))
    {
        setTitle (toJuceString (texts::kMoreOptions)); // the arrow in its text is not read out
    }

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<ButtonAccessibility> (*this, juce::AccessibilityRole::button, expanded_);
    }

    std::function<bool()> expanded_;
};

// A tick box that uses the same handler class as the options button, but with the toggle role and
// with no expanded state to give.
class XTickBox : public juce::ToggleButton
{
public:
    using juce::ToggleButton::ToggleButton;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<ButtonAccessibility> (*this, juce::AccessibilityRole::toggleButton);
    }
};

// The directory field and its browse button, named together: the framework's field gives a screen
// reader its text (the directory) as its name, so the name of what it holds comes from this group.
class XDirectoryChooser : public juce::FilenameComponent
{
public:
    using juce::FilenameComponent::FilenameComponent;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::group);
    }
};

using LabelMember = std::unique_ptr<juce::Label> MainContentComponent::*;
using ButtonMember = std::unique_ptr<juce::TextButton> MainContentComponent::*;

// The labels: how each draws its text, where it sits (measured widths are set once the text is
// known), and whether it shows from the start.
struct LabelRow
{
    // A pointer to the member, not to a label: the row names the field that _addLabels will fill,
    // which is still empty when the table is made.
    LabelMember label;
    juce::Justification justification;
    juce::Colour textColour;
    juce::Colour background;
    juce::Rectangle<int> bounds;
    bool visible;
};

// The text buttons: their text, whether it is their component's name too, their place and colours
// (one fill whether on or off, and no change of the text's colour when pressed).
struct ButtonRow
{
    ButtonMember button;
    const wchar_t* text;
    bool named;
    juce::Rectangle<int> bounds;
    juce::Colour fill;
    juce::Colour textColour;
};
} // namespace

MainContentComponent::MainContentComponent()
{
    // Tab goes round the controls of this component's view and no further.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    // The desktop keeps a plain pointer to this listener, so the destructor has to take it off
    // again.
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

std::unique_ptr<juce::ComponentTraverser> MainContentComponent::createKeyboardFocusTraverser()
{
    // The traverser holds nothing but a reference to this component, so a new one at each request
    // loses no state.
    return std::make_unique<keyboardfocus::Traverser> (*this);
}

bool MainContentComponent::keyPressed (const juce::KeyPress& key)
{
    return keyboardfocus::handleKey (*this, key);
}

void MainContentComponent::globalFocusChanged (juce::Component* focused)
{
    // Focus lost altogether (null) or gone to another window leaves lastFocused_ as it was, which
    // is what restoreKeyboardFocus needs.
    if (focused != nullptr && isParentOf (focused))
        lastFocused_ = focused;
}

void MainContentComponent::restoreKeyboardFocus()
{
    // Focus that is already inside the content stays put, for instance on a control the user has
    // just clicked.
    if (isParentOf (getCurrentlyFocusedComponent()))
        return;
    // The safe pointer turns null when its component is deleted. The other tests cover a control
    // that still exists but has been hidden or disabled meanwhile, such as the install button once
    // the installing view is up.
    if (lastFocused_ != nullptr && lastFocused_->isShowing() && lastFocused_->isEnabled() && isParentOf (lastFocused_))
        lastFocused_->grabKeyboardFocus();
}

MainContentComponent::~MainContentComponent()
{
    // Listening stops first, so that focus changes caused by deleting widgets do not reach an
    // object being taken apart. The widgets then go in the reverse of the order in which they were
    // added as children, while fields they may read, such as optionsExpanded_, still exist.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    autostartToggle_.reset();
    moreOptionsButton_.reset();
    launchButton_.reset();
    exitButton_.reset();
    installButton_.reset();
    licenceLink_.reset();
    agreeLabel_.reset();
    statusLabel_.reset();
    progressBar_.reset();
    installDirChooser_.reset();
    optionsCaptionLabel_.reset();
    versionLabel_.reset();
}

int MainContentComponent::_measuredWidth (const std::wstring& wide) const
{
    // Rounded up, so that a text 120.2 wide gets 121 and is not cut short. contentFont_ must be
    // set before this is called.
    return static_cast<int> (std::ceil (contentFont_.getStringWidthFloat (toJuceString (wide))));
}

void MainContentComponent::_addLabels()
{
    const LabelRow rows[] = {
        { &MainContentComponent::versionLabel_, juce::Justification::centred, colours::textBright, colours::badgeBackground, layout::kVersionBadge,
          true },
        { &MainContentComponent::optionsCaptionLabel_, juce::Justification::centredLeft, colours::textDim, colours::transparent,
          layout::kOptionsCaption, true },
        { &MainContentComponent::statusLabel_, juce::Justification::centredLeft, colours::textDim, colours::transparent, layout::kStatusLine, false },
        { &MainContentComponent::agreeLabel_, juce::Justification::centred, colours::textDim, colours::transparent, layout::kAgreeLine, false },
    };
    for (const LabelRow& row : rows)
    {
        // A reference to the field itself, so the assignment below stores the label in the
        // component.
        auto& label = this->*row.label;
        label = std::make_unique<juce::Label>();
        label->setVisible (row.visible);
        label->setJustificationType (row.justification);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, row.textColour);
        label->setColour (juce::Label::backgroundColourId, row.background);
        label->setFont (contentFont_);
        label->setBounds (row.bounds);
    }

    const std::wstring version = L"v" + versionToString (InstallSettings::getVersion());
    versionLabel_->setText (toJuceString (version), juce::dontSendNotification);
    // Only the size changes: the badge keeps its place and height from the layout and widens with
    // the version's text.
    versionLabel_->setSize (_measuredWidth (version) + layout::kVersionBadgeMargin, layout::kVersionBadge.getHeight());
    agreeLabel_->setText (toJuceString (texts::kAgree), juce::dontSendNotification);
    // This width has to be final before initialiseControls places the licence link, which starts
    // at this label's right edge.
    agreeLabel_->setSize (_measuredWidth (texts::kAgree) + layout::kLicenceLineMargin, layout::kAgreeLine.getHeight());
}

void MainContentComponent::_addTextButtons()
{
    // The first three buttons share one place, so the views have to show just one of them at a
    // time.
    const ButtonRow rows[] = {
        { &MainContentComponent::installButton_, texts::kInstall, false, layout::kPrimaryButton, colours::accentBlue, colours::textBright },
        { &MainContentComponent::exitButton_, texts::kExit, true, layout::kPrimaryButton, colours::buttonGrey, colours::textDim },
        { &MainContentComponent::launchButton_, texts::kLaunch, true, layout::kPrimaryButton, colours::accentBlue, colours::textBright },
        { &MainContentComponent::moreOptionsButton_, texts::kMoreOptionsDown, true, layout::kMoreOptionsButton, colours::transparent,
          colours::textDim },
    };
    for (const ButtonRow& row : rows)
    {
        auto& button = this->*row.button;
        // The options button needs its own class and a way to read the panel's state, so it is
        // made apart from the others. Its row's named flag is not consulted: its text serves as
        // its name in any case.
        if (row.button == &MainContentComponent::moreOptionsButton_)
            button = std::make_unique<XOptionsButton> (toJuceString (row.text), [this] { return optionsExpanded_; });
        else
            button = std::make_unique<juce::TextButton> (row.named ? toJuceString (row.text) : juce::String());
        button->setButtonText (toJuceString (row.text));
        button->setBounds (row.bounds);
        button->setColour (juce::TextButton::buttonColourId, row.fill);
        button->setColour (juce::TextButton::buttonOnColourId, row.fill);
        button->setColour (juce::TextButton::textColourOnId, row.textColour);
        button->setColour (juce::TextButton::textColourOffId, row.textColour);
        // All four buttons report to buttonClicked, which tells them apart by pointer.
        button->addListener (this);
    }
}

// The order matters: the font comes before anything that is measured, the agree label before the
// link beside it, and the widgets before collapseOptions, which touches several of them.
void MainContentComponent::initialiseControls()
{
    contentFont_ = juce::Font ("Microsoft YaHei UI", static_cast<float> (layout::kFontHeight), juce::Font::plain);
    logoImage_ = ScaledImage (product::kLogoImageId);

    _addLabels();

    // The three flags mean that the path cannot be typed in, that a directory is chosen and not a
    // file, and that the choice is for saving.
    installDirChooser_ = std::make_unique<XDirectoryChooser> ("Directory", juce::File (toJuceString (InstallerApp::instance()->getInstallPath())),
                                                              false, true, true, juce::String(), juce::String(), juce::String());
    installDirChooser_->setBounds (layout::kDirectoryChooser);
    // Added after the starting directory is set, so filenameComponentChanged hears only of later
    // choices and the controller's own path is shown as given.
    installDirChooser_->addListener (this);
    installDirChooser_->setTitle (toJuceString (texts::kDirectoryCaption));
    // The box is made inside the framework's chooser, so it is found by its type among the
    // children.
    for (auto* child : installDirChooser_->getChildren())
        if (auto* field = dynamic_cast<juce::ComboBox*> (child))
            field->setTooltip (toJuceString (texts::kDirectoryCaption)); // its help; no tooltip is ever shown

    progressBar_ = std::make_unique<XSlider>();
    // The value moves in steps of a hundredth: a third done is held as 0.33.
    progressBar_->setRange (0.0, 1.0, 0.01);
    progressBar_->setSliderStyle (juce::Slider::LinearBar);
    progressBar_->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Centred in the content, whose width must therefore be set by now; with a width of 0 the bar
    // would land left of the edge.
    progressBar_->setBounds (layout::kProgressBar.withX ((getWidth() - layout::kProgressBar.getWidth()) / 2));
    // Disabled, so the user cannot drag it and reachableControls passes over it.
    progressBar_->setEnabled (false);
    progressBar_->setTitle (toJuceString (texts::kProgress));
    progressBar_->setVisible (true);

    licenceLink_ = std::make_unique<XLicenceLink> (toJuceString (texts::kLicence), juce::URL (kLicencePageUrl));
    licenceLink_->setColour (juce::HyperlinkButton::textColourId, colours::accentBlue);
    licenceLink_->setFont (contentFont_, false, juce::Justification::centred);
    // Starts where the measured agree label ends, so the two read as one line however long the
    // text is.
    licenceLink_->setBounds (agreeLabel_->getRight(), layout::kAgreeLine.getY(), _measuredWidth (texts::kLicence) + layout::kLicenceLineMargin,
                             layout::kAgreeLine.getHeight());
    licenceLink_->addListener (this);

    _addTextButtons();

    autostartToggle_ = std::make_unique<XTickBox> (toJuceString (texts::kAutostart));
    autostartToggle_->setBounds (layout::kAutostartToggle);
    autostartToggle_->setColour (juce::ToggleButton::textColourId, colours::textDim);
    // No notification: showing the stored setting must not count as the user changing it.
    autostartToggle_->setToggleState (InstallSettings::getAutostart(), juce::dontSendNotification);
    autostartToggle_->addListener (this);

    // In the order of the fields, each above the ones before.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             versionLabel_.get(), optionsCaptionLabel_.get(), installDirChooser_.get(), progressBar_.get(), statusLabel_.get(), agreeLabel_.get(),
             licenceLink_.get(), installButton_.get(), exitButton_.get(), launchButton_.get(), moreOptionsButton_.get(), autostartToggle_.get() })
        addChildComponent (*child);
    // The browse button is made by the window's look and feel, which the chooser reaches only now.
    installDirChooser_->setBrowseButtonText (toJuceString (texts::kBrowse));

    // Comes last because it needs the widgets in place; it also sets the first height of the
    // window.
    collapseOptions();
}

void MainContentComponent::paint (juce::Graphics& g)
{
    // The background covers the whole area, so it has to come before the logo; the framework
    // paints the child widgets after both.
    g.fillAll (colours::windowBackground);
    logoImage_.drawAt (g, layout::kLogo.x, layout::kLogo.y);
}

//==============================================================================
void MainContentComponent::_setPanelSize (int height)
{
    // The window takes the height and the content follows it. Sizing the content first made the
    // window grow to fit it and then shrink: two resizes whose notices a loaded desktop delivered
    // late, leaving the window at the first, wrong size.
    if (auto* peer = getPeer())
        peer->getComponent().setSize (layout::kWindowWidth, height);
    else
        setSize (layout::kWindowWidth, height);
}

void MainContentComponent::collapseOptions()
{
    // The flag changes first: the two setVisible calls below take their value from it, and the
    // options button's callback reads it.
    optionsExpanded_ = false;
    optionsCaptionLabel_->setVisible (false);
    installDirChooser_->setVisible (optionsExpanded_);
    autostartToggle_->setVisible (optionsExpanded_);
    moreOptionsButton_->setButtonText (toJuceString (texts::kMoreOptionsDown));
    _setPanelSize (layout::kCollapsedHeight);
}

// With the panel already open this sets the same state again, as happens when a second directory
// is refused in a row.
void MainContentComponent::expandOptions()
{
    optionsExpanded_ = true;
    optionsCaptionLabel_->setVisible (true);
    installDirChooser_->setVisible (optionsExpanded_);
    autostartToggle_->setVisible (optionsExpanded_);
    moreOptionsButton_->setButtonText (toJuceString (texts::kMoreOptionsUp));
    _setPanelSize (layout::kExpandedHeight);
}

void MainContentComponent::toggleOptions()
{
    if (optionsExpanded_)
        collapseOptions();
    else
        expandOptions();
}

//==============================================================================
void MainContentComponent::showWelcomeView()
{
    // Puts the usual caption back, since a refused directory leaves its reason in this label.
    optionsCaptionLabel_->setText (toJuceString (texts::kDirectoryCaption), juce::dontSendNotification);
    // Empty, as it starts: an update whose product kept running comes back here from the
    // installing view.
    statusLabel_->setText ({}, juce::dontSendNotification);
    // The casts give the list one element type. The directory chooser is made visible even with
    // the panel closed; while it lies outside the content's area, reachableControls keeps Tab away
    // from it.
    for (juce::Component* shown : { static_cast<juce::Component*> (versionLabel_.get()), static_cast<juce::Component*> (statusLabel_.get()),
                                    static_cast<juce::Component*> (installDirChooser_.get()), static_cast<juce::Component*> (agreeLabel_.get()),
                                    static_cast<juce::Component*> (licenceLink_.get()), static_cast<juce::Component*> (installButton_.get()) })
        shown->setVisible (true);
    exitButton_->setVisible (false);
    progressBar_->setVisible (false);
    moreOptionsButton_->setVisible (true);
    // Without a window around it, the top-level component is this one itself and there is no
    // window name to announce.
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        announce (window->getName());
}

void MainContentComponent::showInstallingView()
{
    statusLabel_->setText (toJuceString (texts::kInstalling), juce::dontSendNotification);
    installDirChooser_->setVisible (false);
    installButton_->setVisible (false);
    exitButton_->setVisible (false);
    licenceLink_->setVisible (false);
    agreeLabel_->setVisible (false);
    statusLabel_->setVisible (true);
    progressBar_->setVisible (true);
    moreOptionsButton_->setVisible (false);
    // The user may have started the install with the panel open, so it is closed and the window
    // shrunk here.
    collapseOptions();
    announce (toJuceString (texts::kInstalling));
}

// Hides the status line, so showSuccessMessage has to come after this to be seen. The install and
// exit buttons share the launch button's place and are not touched here: showInstallingView is
// what hides them.
void MainContentComponent::showFinishedView()
{
    progressBar_->setVisible (false);
    statusLabel_->setVisible (false);
    launchButton_->setVisible (true);
    licenceLink_->setVisible (false);
    agreeLabel_->setVisible (false);
    moreOptionsButton_->setVisible (false);
    collapseOptions();
}

// Shows the general error text; a message method called afterwards can replace it with the exact
// reason. The install button is not hidden here, so this view counts on showInstallingView having
// done that.
void MainContentComponent::showErrorView()
{
    statusLabel_->setText (toJuceString (texts::kError), juce::dontSendNotification);
    statusLabel_->setVisible (true);
    launchButton_->setVisible (false);
    exitButton_->setVisible (true);
    licenceLink_->setVisible (false);
    agreeLabel_->setVisible (false);
    progressBar_->setVisible (false);
    moreOptionsButton_->setVisible (false);
    collapseOptions();
    announce (toJuceString (texts::kError));
}

//==============================================================================
void MainContentComponent::_showProgress (const wchar_t* word, uint32_t done, uint32_t total)
{
    // An unknown total (0) counts as 0 percent. The product needs 64 bits: 50,000,000 done times
    // 100 is 5,000,000,000, more than 32 bits hold. The division rounds down, so 199 of 200 shows
    // 99, and 100 appears only once done reaches total.
    const uint32_t percent = total == 0 ? 0 : static_cast<uint32_t> (static_cast<uint64_t> (done) * 100 / total);
    statusLabel_->setText (toJuceString (texts::progressLine (word, percent)), juce::dontSendNotification);
    // The bar gets the fraction, not the percentage, and rounds to its nearest step: at 2 of 3 the
    // text says 66 while the bar stands at 0.67.
    progressBar_->setValue (total == 0 ? 0.0 : static_cast<double> (done) / static_cast<double> (total), juce::sendNotificationAsync);
}

void MainContentComponent::showExtractProgress (uint32_t done, uint32_t total)
{
    _showProgress (texts::kExtracting, done, total);
}

void MainContentComponent::showInstallProgress (uint32_t done, uint32_t total)
{
    _showProgress (texts::kInstalling, done, total);
}

// Replaces the status text and moves the label to the place for results, but leaves its visibility
// to the caller.
void MainContentComponent::_showResultMessage (const wchar_t* message)
{
    announce (toJuceString (message));
    statusLabel_->setText (toJuceString (message), juce::dontSendNotification);
    const int width = static_cast<int> (std::ceil (statusLabel_->getFont().getStringWidthFloat (toJuceString (message))));
    // The text's own width decides the left edge: in content 600 wide, a text of 200 starts at
    // 200. The margin is added to the label's width only and does not shift it.
    statusLabel_->setBounds ((getWidth() - width) / 2, layout::kResultMessageY, width + layout::kResultMessageMargin, layout::kResultMessageHeight);
}

void MainContentComponent::showSuccessMessage()
{
    _showResultMessage (texts::kSuccess);
    // Needed because showFinishedView hides the status line.
    statusLabel_->setVisible (true);
}

// Does not show the status line itself: it relies on an earlier view, such as showErrorView,
// having made it visible.
void MainContentComponent::showPackageDamagedMessage()
{
    _showResultMessage (texts::kPackageDamaged);
    exitButton_->setVisible (true);
}

// Relies on a visible status line in the same way as showPackageDamagedMessage.
void MainContentComponent::showCopyFailedMessage()
{
    _showResultMessage (texts::kCopyFailed);
    exitButton_->setVisible (true);
}

//==============================================================================
void MainContentComponent::buttonClicked (juce::Button* button)
{
    // The licence link reports here as well but matches no branch, as XLicenceLink::clicked has
    // already dealt with the click.
    InstallerApp* const controller = InstallerApp::instance();
    if (button == installButton_.get())
    {
        // A refused directory ends here, with the reason already on show. An accepted one has been
        // stored in the controller by the time startInstall runs.
        if (_validateInstallDir())
        {
            auto* peer = getPeer();
            // The content has no peer while it is not in a window on the desktop; the handle is
            // then null.
            controller->startInstall (peer != nullptr ? peer->getNativeHandle() : nullptr);
        }
    }
    else if (button == exitButton_.get())
    {
        controller->quit();
    }
    else if (button == launchButton_.get())
    {
        controller->launchProductAndQuit();
    }
    else if (button == moreOptionsButton_.get())
    {
        toggleOptions();
    }
    else if (button == autostartToggle_.get())
    {
        // The framework flips the box before it calls the listeners, so this reads the new state.
        InstallSettings::setAutostart (autostartToggle_->getToggleState());
    }
}

void MainContentComponent::filenameComponentChanged (juce::FilenameComponent* component)
{
    if (component == nullptr)
        return;
    const juce::String path = component->getCurrentFile().getFullPathName();
    const juce::String separator = juce::File::getSeparatorString();
    const juce::String productFolder = separator + toJuceString (product::kProductWord);
    // This also ends the second call that the change below brings about: the completed path passes
    // the test and nothing more is added. With the separator in front, only a whole folder name
    // matches, not the tail of a longer one.
    if (path.endsWith (productFolder))
        return;
    // A chosen D:\Apps becomes D:\Apps, then the company folder, then the product folder. The
    // false keeps the completed path off the list of recent choices.
    component->setCurrentFile (juce::File (path + separator + toJuceString (product::kCompanyWord) + productFolder), false,
                               juce::sendNotificationAsync);
}

// Returns true only once the controller has its install path; each refusal shows its own reason
// and leaves the controller's path unchanged.
bool MainContentComponent::_validateInstallDir()
{
    const std::wstring directory = utf8ToWide (installDirChooser_->getCurrentFileText().toStdString());
    std::wstring accepted;
    switch (checkInstallDir (directory, InstallSettings::getCompanyName(), InstallSettings::getProductName(), accepted))
    {
        case InstallDirCheck::Invalid: showInvalidDirMessage(); return false;
        case InstallDirCheck::NoSpace: showDiskSpaceMessage(); return false;
        case InstallDirCheck::Accepted: break;
    }
    // What is stored is the path checkInstallDir handed back in accepted, not the text read from
    // the field.
    InstallerApp::instance()->setInstallPath (accepted);
    return true;
}

// The reason takes the place of the caption above the directory field, and stays until the other
// refusal or showWelcomeView writes a new text there. Opening the panel is what brings the label
// into view.
void MainContentComponent::showInvalidDirMessage()
{
    optionsCaptionLabel_->setText (toJuceString (texts::kInvalidDirectory), juce::dontSendNotification);
    expandOptions();
    announce (optionsCaptionLabel_->getText());
}

void MainContentComponent::showDiskSpaceMessage()
{
    optionsCaptionLabel_->setText (toJuceString (texts::diskSpaceMessage (kRequiredFreeMegabytes)), juce::dontSendNotification);
    expandOptions();
    // Read back from the label, so that what is announced is the text on the screen.
    announce (optionsCaptionLabel_->getText());
}
