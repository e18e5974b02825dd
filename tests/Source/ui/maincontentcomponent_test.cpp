/*
 * Drives the installer's window through the framework, without a user, and checks what each view
 * shows, where it lies, how the keyboard moves through it and what a screen reader hears. Most
 * tests act on a ready-made window and its content; those that exercise the controller first drop
 * that window and let the controller build its own. Clicks, key presses and asynchronous
 * notifications take effect through the message loop, so messages are pumped before such results
 * are read. Announcements are caught at link time and pile up in one list shared by the whole
 * program, which is why only its last entry is compared.
 */
#include "maincontentcomponent.h"

#include "accessibility.h"
#include "autostartlink.h"
#include "installer.h"
#include "installsettings.h"
#include "interfacetexts.h"
#include "maincontentfixture.h"
#include "mainwindow.h"
#include "productfacts.h"
#include "records.h"
#include "registryrecords.h"
#include "testsupport.h"
#include "twstring.h"
#include "windowlayout.h"
#include "xlookandfeel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

// What reaches the framework's announcement call. This program is linked so that the installer's
// calls of it come here first (the linker's --wrap), where each is noted and passed on.
namespace
{
// The list is a local static, so it is built on first use and ready even if an announcement comes
// before the tests run. Nothing empties it: it grows through all tests of one run.
juce::StringArray& frameworkAnnouncements()
{
    static juce::StringArray texts;
    return texts;
}
// Counted over the whole run like the list above, so a single low or medium announcement in an
// earlier test also shows in the check that expects zero.
int lowPriorityAnnouncements = 0;
} // namespace

// The linker binds this name to the framework's own function. C linkage keeps the already mangled
// name from being mangled again, and the parameters must match the framework's declaration
// exactly, since nothing checks them across the two names.
extern "C" void __real__ZN4juce20AccessibilityHandler16postAnnouncementERKNS_6StringENS0_20AnnouncementPriorityE (
    const juce::String& text, juce::AccessibilityHandler::AnnouncementPriority priority);

// Calls to the framework's function land here. The name must be the mangled one with the linker's
// prefix, letter for letter; if the framework changes the signature, the mangled name changes too
// and the calls no longer come this way.
extern "C" void __wrap__ZN4juce20AccessibilityHandler16postAnnouncementERKNS_6StringENS0_20AnnouncementPriorityE (
    const juce::String& text, juce::AccessibilityHandler::AnnouncementPriority priority)
{
    // Noted before it is passed on, so the record does not depend on whether a screen reader is
    // running or on what the framework does with the text.
    frameworkAnnouncements().add (text);
    if (priority != juce::AccessibilityHandler::AnnouncementPriority::high)
        ++lowPriorityAnnouncements;
    __real__ZN4juce20AccessibilityHandler16postAnnouncementERKNS_6StringENS0_20AnnouncementPriorityE (text, priority);
}

namespace
{
const juce::KeyPress tab (juce::KeyPress::tabKey);
const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress space (juce::KeyPress::spaceKey);
const juce::KeyPress enter (juce::KeyPress::returnKey);
const juce::KeyPress escape (juce::KeyPress::escapeKey);

// One control as a screen reader reads it, through the framework's accessibility handler:
// "role | name | state | value".
std::string spoken (juce::Component& control)
{
    auto* handler = control.getAccessibilityHandler();
    // A plain text instead of a null access: the comparison then fails with a readable line and
    // the remaining rows are still checked.
    if (handler == nullptr)
        return "(no handler)";
    // Roles outside this table read as "other", so a control that changes to an unlisted role
    // fails its comparison instead of passing unnoticed.
    static const std::pair<juce::AccessibilityRole, const char*> roles[] = {
        { juce::AccessibilityRole::button, "button" },
        { juce::AccessibilityRole::toggleButton, "tick box" },
        { juce::AccessibilityRole::hyperlink, "link" },
        { juce::AccessibilityRole::comboBox, "combo box" },
        { juce::AccessibilityRole::progressBar, "progress bar" },
        { juce::AccessibilityRole::label, "label" },
        { juce::AccessibilityRole::group, "group" },
        { juce::AccessibilityRole::window, "window" },
    };
    std::string role = "other";
    for (const auto& r : roles)
        if (r.first == handler->getRole())
            role = r.second;
    const juce::AccessibleState state = handler->getCurrentState();
    std::string states;
    // The order here is the order in the expected texts. A ticked tick box gives "focusable,
    // checkable, checked"; the same box unticked gives "focusable, checkable".
    const std::pair<bool, const char*> flags[] = {
        { state.isFocusable(), "focusable" },   { state.isCheckable(), "checkable" }, { state.isChecked(), "checked" },
        { state.isExpandable(), "expandable" }, { state.isExpanded(), "expanded" },   { state.isCollapsed(), "collapsed" },
    };
    for (const auto& f : flags)
        if (f.first)
            states += (states.empty() ? "" : ", ") + std::string (f.second);
    // Controls without a value, such as buttons, have no value interface and read as "-". That
    // keeps them apart from a control whose value is an empty text.
    auto* value = handler->getValueInterface();
    return role + " | " + handler->getTitle().toStdString() + " | " + states + " | "
           + (value != nullptr ? value->getCurrentValueAsString().toStdString() : std::string ("-"));
}

int widthOf (const wchar_t* wide)
{
    // Measured with the font the machine really supplies, so the expected widths follow a
    // substitute font where this one is not installed. Rounded up to whole pixels: a text 61.2
    // pixels wide counts as 62.
    return static_cast<int> (std::ceil (juce::Font ("Microsoft YaHei UI", 14.0f, juce::Font::plain).getStringWidthFloat (text (wide))));
}
} // namespace

TEST_F (MainContent, WidgetsSitAtTheirPlaces)
{
    // The install, exit and launch buttons share one rectangle because each belongs to a different
    // view. Moving one alone would make the main button jump when the view changes.
    const struct
    {
        juce::Component* widget;
        juce::Rectangle<int> bounds;
    } fixed[] = {
        { content->getOptionsCaptionLabel(), { 16, 340, 300, 12 } }, { content->getInstallDirChooser(), { 16, 358, 518, 28 } },
        { content->getProgressBar(), { 155, 200, 238, 20 } },        { content->getStatusLabel(), { 234, 226, 120, 12 } },
        { content->getInstallButton(), { 192, 190, 168, 44 } },      { content->getExitButton(), { 192, 190, 168, 44 } },
        { content->getLaunchButton(), { 192, 190, 168, 44 } },       { content->getMoreOptionsButton(), { 440, 318, 100, 30 } },
        { content->getAutostartToggle(), { 16, 388, 80, 28 } },
    };
    for (const auto& f : fixed)
        EXPECT_EQ (f.widget->getBounds(), f.bounds) << f.widget->getName();

    // The label is 60 pixels wider than its measured text; a text of 40 pixels would give a label
    // of 100.
    EXPECT_EQ (content->getVersionLabel()->getBounds(), juce::Rectangle<int> (225, 160, widthOf (L"v1.7.4") + 60, 16));
    EXPECT_EQ (content->getVersionLabel()->getText(), "v1.7.4");
    // The sentence and the link read as one line: the link begins exactly where the agreement
    // label ends. Both are one pixel wider than their measured text, so a change of the label's
    // width must move the link with it.
    const auto agree = content->getAgreeLabel()->getBounds();
    EXPECT_EQ (agree, juce::Rectangle<int> (199, 256, widthOf (L"我已阅读并同意") + 1, 12));
    EXPECT_EQ (content->getLicenceLink()->getBounds(), juce::Rectangle<int> (agree.getRight(), 256, widthOf (L"软件许可协议") + 1, 12));
    EXPECT_EQ (content->getLicenceLink()->getURL().toString (false), kLicencePageUrl);
    // The line above compares the link with the same constant it may be built from; this one pins
    // the end of the address itself, so a changed constant is noticed.
    EXPECT_TRUE (juce::String (kLicencePageUrl).endsWith ("/account/privacy_introduce/"));
}

// Each widget lies above the ones before it in the order of the fields. The install button's
// component has no name (a screen reader reads its text); the other buttons are named by theirs.
TEST_F (MainContent, WidgetsAreStackedInTheOrderOfTheFields)
{
    const std::vector<juce::Component*> fields = {
        content->getVersionLabel(), content->getOptionsCaptionLabel(), content->getInstallDirChooser(), content->getProgressBar(),
        content->getStatusLabel(),  content->getAgreeLabel(),          content->getLicenceLink(),       content->getInstallButton(),
        content->getExitButton(),   content->getLaunchButton(),        content->getMoreOptionsButton(), content->getAutostartToggle(),
    };
    // The framework keeps children from back to front, so this list is the stacking order.
    // Comparing whole vectors also catches a missing or an additional child, not just a wrong
    // order.
    const std::vector<juce::Component*> children (content->getChildren().begin(), content->getChildren().end());
    EXPECT_EQ (children, fields);

    EXPECT_EQ (content->getInstallButton()->getName(), "");
    EXPECT_EQ (content->getInstallButton()->getButtonText(), text (L"一键安装"));
    for (auto* button : { content->getExitButton(), content->getLaunchButton(), content->getMoreOptionsButton() })
        EXPECT_EQ (button->getName(), button->getButtonText());
}

TEST_F (MainContent, WelcomeViewOpensAndClosesItsOptionsPanel)
{
    // Window and content differ by a constant 54 pixels: 410 against 356 here, 468 against 414
    // with the panel open. Opening the panel therefore adds 58 pixels to both.
    EXPECT_EQ (windowBounds().getWidth(), 550);
    EXPECT_EQ (windowBounds().getHeight(), 410);
    EXPECT_EQ (content->getHeight(), 356);
    EXPECT_TRUE (content->getInstallButton()->isVisible());
    EXPECT_TRUE (content->getAgreeLabel()->isVisible());
    EXPECT_TRUE (content->getLicenceLink()->isVisible());
    EXPECT_FALSE (content->getOptionsCaptionLabel()->isVisible());
    EXPECT_FALSE (content->getAutostartToggle()->isVisible());
    EXPECT_FALSE (content->getProgressBar()->isVisible());
    EXPECT_EQ (content->getMoreOptionsButton()->getButtonText(), text (L"更多选项 \u2193"));
    // The option starts ticked although its box is still hidden: an install done without opening
    // the panel meets this state.
    EXPECT_TRUE (content->getAutostartToggle()->getToggleState());

    click (content->getMoreOptionsButton());
    EXPECT_TRUE (content->isOptionsExpanded());
    EXPECT_EQ (windowBounds().getHeight(), 468);
    EXPECT_EQ (content->getHeight(), 414);
    EXPECT_TRUE (content->getOptionsCaptionLabel()->isVisible());
    EXPECT_EQ (content->getOptionsCaptionLabel()->getText(), text (L"安装目录"));
    EXPECT_TRUE (content->getInstallDirChooser()->isVisible());
    EXPECT_TRUE (content->getAutostartToggle()->isVisible());
    EXPECT_EQ (content->getMoreOptionsButton()->getButtonText(), text (L"更多选项 \u2191"));

    // The same button closes the panel again; the window must return to its first height, not
    // merely shrink.
    click (content->getMoreOptionsButton());
    EXPECT_FALSE (content->isOptionsExpanded());
    EXPECT_EQ (windowBounds().getHeight(), 410);
}

// The status line and the bar are fed from the same pair of numbers, done and total. The table
// covers the cases where a percentage cannot or should not be shown beside the ordinary ones.
TEST_F (MainContent, ProgressTexts)
{
    content->showInstallingView();
    EXPECT_EQ (content->getStatusLabel()->getText(), text (L"正在安装"));
    EXPECT_TRUE (content->getProgressBar()->isVisible());
    EXPECT_FALSE (content->getInstallButton()->isVisible());
    EXPECT_FALSE (content->getMoreOptionsButton()->isVisible());

    const struct
    {
        // Two cases leave the percentage out: a total of 0, which allows no division, and 0 of 62,
        // where nothing is done yet. Otherwise it is a whole number: 1 of 3 reads 33%, and 31 of
        // 62 reads 50%.
        bool extract;
        uint32_t done;
        uint32_t total;
        const wchar_t* line;
        double value;
    } cases[] = {
        { true, 0, 0, L"正在解压", 0.0 },  { true, 1, 3, L"正在解压（33%）", 0.33 },   { true, 0, 62, L"正在解压", 0.0 },
        { false, 0, 0, L"正在安装", 0.0 }, { false, 31, 62, L"正在安装（50%）", 0.5 }, { false, 62, 62, L"正在安装（100%）", 1.0 },
    };
    for (const auto& c : cases)
    {
        if (c.extract)
            content->showExtractProgress (c.done, c.total);
        else
            content->showInstallProgress (c.done, c.total);
        EXPECT_EQ (content->getStatusLabel()->getText(), text (c.line)) << c.done << "/" << c.total;
        // The tolerance of 0.005 accepts both an exact third and a value cut to 0.33, which differ
        // by about 0.0033, but not a value that is a full percent off.
        EXPECT_NEAR (content->getProgressBar()->getValue(), c.value, 0.005) << c.done << "/" << c.total;
        // The label must keep its place whatever its text, so that the line does not move as the
        // percentage grows from none to three digits.
        EXPECT_EQ (content->getStatusLabel()->getBounds(), juce::Rectangle<int> (234, 226, 120, 12));
    }
    content->showExtractProgress (1, 3);
}

TEST_F (MainContent, FinishedAndErrorViewsCentreTheirMessage)
{
    // The finished view is reached by way of the installing view, so the check that the progress
    // bar is hidden has something to prove.
    content->showInstallingView();
    content->showFinishedView();
    content->showSuccessMessage();
    EXPECT_TRUE (content->getLaunchButton()->isVisible());
    EXPECT_FALSE (content->getProgressBar()->isVisible());
    EXPECT_TRUE (content->getStatusLabel()->isVisible());
    EXPECT_EQ (content->getStatusLabel()->getText(), text (L"安装成功！"));
    const int successWidth = widthOf (L"安装成功！");
    // Centred by the text's own width in 548 pixels, with 6 pixels added to the label afterwards.
    // A text 75 wide gives x = (548 - 75) / 2 = 236, rounded down, and a width of 81.
    EXPECT_EQ (content->getStatusLabel()->getBounds(), juce::Rectangle<int> ((548 - successWidth) / 2, 246, successWidth + 6, 12));

    // Both messages run on the same window, so the second pass enters the error view while the
    // first message is still standing.
    for (const bool damaged : { true, false })
    {
        content->showErrorView();
        // The view puts up its general text first and the reason replaces it. In the second pass
        // this also shows that the earlier reason has been cleared.
        EXPECT_EQ (content->getStatusLabel()->getText(), text (L"发生错误了！"));
        if (damaged)
            content->showPackageDamagedMessage();
        else
            content->showCopyFailedMessage();
        const wchar_t* message = damaged ? L"安装包损坏，请重新下载！" : L"复制文件失败，请重启后尝试。";
        EXPECT_EQ (content->getStatusLabel()->getText(), text (message));
        // Only the height is compared here, since the horizontal place depends on the width of
        // each message.
        EXPECT_EQ (content->getStatusLabel()->getY(), 246);
        EXPECT_TRUE (content->getExitButton()->isVisible());
        EXPECT_FALSE (content->getLaunchButton()->isVisible());
        EXPECT_FALSE (content->getInstallButton()->isVisible());
        EXPECT_FALSE (content->getProgressBar()->isVisible());
    }
}

TEST_F (MainContent, RefusedDirectoriesAreReportedInTheOptionsCaption)
{
    // The file object is made without the framework's path checks, because the constructor that
    // expects a full, well-formed path is not meant for a name that is deliberately unusable.
    const juce::String invalid = juce::String::fromUTF8 (toUtf8 (testsupport::unusableFolderPath()).c_str());
    // Set without a notification, so listeners of the chooser do not react to the path; the
    // refusal seen below comes from the click on the install button alone.
    content->getInstallDirChooser()->setCurrentFile (juce::File::createFileWithoutCheckingPath (invalid), false, juce::dontSendNotification);
    // Remembered rather than written as a fixed stage: what matters is that the click leaves it
    // unchanged.
    const InstallStage before = controller->getStage();
    click (content->getInstallButton());
    EXPECT_EQ (content->getOptionsCaptionLabel()->getText(), text (L"安装目录非法，请重新选择！"));
    // The message appears in the caption of the options panel, so the panel has to open by itself;
    // with it closed the user would see no reason for the refusal.
    EXPECT_TRUE (content->isOptionsExpanded());
    EXPECT_EQ (content->getMoreOptionsButton()->getButtonText(), text (L"更多选项 \u2191"));
    EXPECT_EQ (controller->getStage(), before); // no install started

    // Collapsing keeps the message in the hidden caption.
    click (content->getMoreOptionsButton());
    EXPECT_EQ (content->getOptionsCaptionLabel()->getText(), text (L"安装目录非法，请重新选择！"));
}

// The product folders are added only when the chosen folder does not already carry the product's
// name, so choosing an existing installation does not nest a second one inside it.
TEST_F (MainContent, AChosenDirectoryIsCompletedWithTheProductFolders)
{
    const juce::File apps (juce::String::fromUTF8 (toUtf8 (scratch.path()).c_str()));
    const struct
    {
        juce::File chosen;
        // "Apps" becomes Apps/Brannock/Tarnwick and "Tarnwick" stays as it is. The lower-case
        // "tarnwick" is completed like any other folder, so the comparison of the name minds upper
        // and lower case.
        juce::File completed;
    } cases[] = {
        { apps.getChildFile ("Apps"), apps.getChildFile ("Apps").getChildFile ("Brannock").getChildFile ("Tarnwick") },
        { apps.getChildFile ("tarnwick"), apps.getChildFile ("tarnwick").getChildFile ("Brannock").getChildFile ("Tarnwick") },
        { apps.getChildFile ("Tarnwick"), apps.getChildFile ("Tarnwick") },
    };
    for (const auto& c : cases)
    {
        // The completion happens in reaction to the chooser's notification. It is sent
        // asynchronously, so the path is still the chosen one until messages have run.
        content->getInstallDirChooser()->setCurrentFile (c.chosen, false, juce::sendNotificationAsync);
        runMessages();
        EXPECT_EQ (content->getInstallDirChooser()->getCurrentFile(), c.completed) << c.chosen.getFullPathName();
    }
}

TEST_F (MainContent, TheAutostartToggleWritesTheOption)
{
    juce::ToggleButton* toggle = content->getAutostartToggle();
    // The panel is opened first because the tick box is hidden while it is closed.
    click (content->getMoreOptionsButton());
    // The option starts on, so the first click must give false and the second true. Checking the
    // stored setting as well as the box shows that the two stay together in both directions.
    for (const bool expected : { false, true })
    {
        click (toggle);
        EXPECT_EQ (toggle->getToggleState(), expected);
        EXPECT_EQ (InstallSettings::getAutostart(), expected);
    }
}

TEST_F (MainContent, TheCloseButtonDoesNothingWhileDisabled)
{
    holder->setCloseButtonEnabled (false);
    ASSERT_NE (holder->getWindow()->getCloseButton(), nullptr);
    EXPECT_FALSE (holder->getWindow()->getCloseButton()->isEnabled());
    // The window's handler is called directly, past the disabled button. The handler itself has to
    // refuse, since a close request can reach it without a click on the button.
    holder->getWindow()->closeButtonPressed();
    EXPECT_NE (holder->getWindow(), nullptr);
}

TEST_F (MainContent, TheLookSizesFontsAndLaysOutTheDirectoryChooser)
{
    // A cast to a reference throws if the window uses another look, so the test fails here at once
    // instead of going on with the wrong object.
    auto& look = dynamic_cast<XLookAndFeel&> (holder->getWindow()->getLookAndFeel());
    // Button text is half the button's height: 22 for the 44-pixel buttons, 15 for the options
    // button, 14 for the browse button.
    for (auto* button : { content->getInstallButton(), content->getMoreOptionsButton() })
    {
        const juce::Font font = look.getTextButtonFont (*button, button->getHeight());
        EXPECT_FLOAT_EQ (font.getHeight(), button->getHeight() * 0.5f);
        EXPECT_EQ (font.getTypefaceName(), "Microsoft Yahei");
    }

    // The chooser: the browse button flush right, as wide as "浏览" in a 14-pixel font plus 32,
    // and the black field left of it with a 12-pixel gap.
    juce::FilenameComponent& chooser = *content->getInstallDirChooser();
    // The framework's chooser does not hand out its two parts, so they are found among its
    // children by type.
    juce::TextButton* browse = nullptr;
    juce::ComboBox* field = nullptr;
    for (auto* child : chooser.getChildren())
    {
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            browse = b;
        if (auto* c = dynamic_cast<juce::ComboBox*> (child))
            field = c;
    }
    ASSERT_NE (browse, nullptr);
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (browse->getButtonText(), text (L"浏览"));
    EXPECT_EQ (browse->getTooltip(), text (L"选择目录"));
    // Measured with the look's own font so the check follows the machine. With a text 28 pixels
    // wide the button is 60 wide and starts at 518 - 60 = 458, and the field is 458 - 12 = 446
    // wide.
    const int browseWidth = static_cast<int> (std::ceil (XLookAndFeel::lookAndFeelFont (14.0f).getStringWidthFloat (text (L"浏览")))) + 32;
    EXPECT_EQ (browse->getBounds(), juce::Rectangle<int> (518 - browseWidth, 0, browseWidth, 28));
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (0, 0, 518 - browseWidth - 12, 28));
    EXPECT_EQ (field->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xFF000000));
    // The first byte is the opacity: the path is drawn at about half strength, while the other
    // colours checked here are fully opaque.
    EXPECT_EQ (field->findColour (juce::ComboBox::textColourId), juce::Colour (0x80F1F2F3));
    EXPECT_EQ (browse->findColour (juce::TextButton::buttonColourId), juce::Colour (0xFF3F444D));
    EXPECT_EQ (browse->findColour (juce::TextButton::textColourOffId), juce::Colour (0xFFF1F2F3));
    EXPECT_FLOAT_EQ (look.getComboBoxFont (*field).getHeight(), 14.0f);
}

TEST_F (MainContent, ClosingOneWindowLeavesTheLookAnotherWindowMadeTheDefault)
{
    // Text finds its typeface through the default look, which each window makes its own: the
    // window that goes first must not take away the one the other window set.
    MainWindowHolder later;
    juce::LookAndFeel* const laterLook = &later.getWindow()->getLookAndFeel();
    // Without this the final comparison could hold for the wrong reason: the later window must
    // have made its look the default before the first one goes.
    ASSERT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), laterLook);
    // The content belongs to the window just destroyed, so its pointer is cleared along with it.
    // The same pair of lines stands wherever a test gives up the ready-made window.
    holder.reset();
    content = nullptr;
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), laterLook);
}

TEST_F (MainContent, TheControllersStartReadsTheRecordsAndShowsTheWelcomeView)
{
    // Records left by an earlier test or run would be read by the start below, so they are removed
    // first, and again at the end for the tests that follow.
    testsupport::clearInstallState();
    const std::wstring recorded = testsupport::join (scratch.path(), L"Recorded");
    regSetString (RegistryRoot::LocalMachine, product::kProductKey, L"InstallPath", recorded);
    // The two versions differ, so reading one in place of the other would be noticed.
    setVersionValue (true, L"current", L"1.7.3");
    setVersionValue (true, L"last", L"1.7.2");
    holder.reset();
    content = nullptr;

    // The window is gone at this point; the one looked at below is built by the controller during
    // its start, once messages have run.
    controller->prepare();
    runMessages();
    EXPECT_EQ (controller->getStage(), InstallStage::Ready);
    EXPECT_EQ (controller->getLastVersion(), L"1.7.2");
    EXPECT_EQ (controller->getCurrentVersion(), L"1.7.3");
    // The path is checked in three places: as the controller read it, as the settings keep it, and
    // as the directory the new install will use.
    EXPECT_EQ (controller->getRegisteredInstallPath(), recorded);
    EXPECT_EQ (InstallSettings::getRegisteredInstallPath(), recorded);
    EXPECT_EQ (controller->getInstallPath(), recorded) << "the recorded directory, even though it does not exist";
    ASSERT_NE (controller->getWindowHolder(), nullptr);
    EXPECT_TRUE (controller->getWindowHolder()->getContent()->getInstallButton()->isVisible());
    testsupport::clearInstallState();
}

TEST_F (MainContent, TheControllersStartPresetsTheAutostartOptionFromTheRunEntry)
{
    // A recorded installation: the option shows whether the user's Run entry names the product
    // (and, on Linux, the desktop's own autostart entry is there), whatever the option was before.
    for (const bool entry : { false, true })
    {
        // Each pass starts from empty records, or the Run entry of one pass would still count in
        // another.
        testsupport::clearInstallState();
        const std::wstring recorded = testsupport::join (scratch.path(), L"Recorded");
        // The recorded path and version make this an existing installation, the case in which the
        // option follows the entry.
        regSetString (RegistryRoot::LocalMachine, product::kProductKey, L"InstallPath", recorded);
        setVersionValue (true, L"current", L"1.7.3");
        const std::wstring executable = testsupport::join (recorded, L"tarnwick" + testsupport::executableSuffix());
        if (entry)
        {
            // The path is quoted because it may contain spaces; the switch stands outside the
            // quotes.
            regSetString (RegistryRoot::CurrentUser, product::kRunKey, product::kAutostartValue, L"\"" + executable + L"\" -auto");
            // A negative result means the entry could not be written. The test stops there, since
            // the expectation below would then rest on a state that was not set up.
            ASSERT_GE (writeAutostartLink (executable, L"-auto", L"Varnholt", L""), 0);
        }
        // Set to the opposite of what is expected. A start that left the option alone would
        // otherwise pass in one of the two passes.
        InstallSettings::setAutostart (! entry);
        holder.reset();
        content = nullptr;
        controller.reset();
        // A new controller for each pass, so no stage or path read earlier carries over. It gets
        // only a program name, that is, no options that could change the start.
        controller = std::make_unique<InstallerApp>();
        controller->parseCommandLine ({ L"installer" });
        controller->prepare();
        runMessages();
        ASSERT_NE (controller->getWindowHolder(), nullptr) << entry;
        EXPECT_EQ (controller->getWindowHolder()->getContent()->getAutostartToggle()->getToggleState(), entry) << entry;
        EXPECT_EQ (InstallSettings::getAutostart(), entry) << entry;
    }
    testsupport::clearInstallState();
}

TEST_F (MainContent, AnInstallKeepsTheCloseButtonDisabledUntilItEndsAndShowsWhyItFailed)
{
    // The install button of the controller's own window starts a real install; this test program
    // carries no payload, so its extraction fails. The job waits at its start until the window's
    // state during the install has been read.
    testsupport::clearInstallState();
    holder.reset();
    content = nullptr;
    controller->prepare();
    runMessages();
    ASSERT_NE (controller->getWindowHolder(), nullptr);
    controller->setInstallPath (testsupport::join (scratch.path(), L"Programs"));
    MainWindowHolder& window = *controller->getWindowHolder();
    MainContentComponent& shown = *window.getContent();

    // Atomic because the listener runs on the job's thread while this thread reads it. It counts
    // starts instead of merely noting one, so a second install can be told from the first.
    std::atomic<int> started { 0 };
    // The gate that holds the job. The listener has to run on another thread than this one: it
    // blocks until the promise is fulfilled, and this thread fulfils it only after its checks.
    std::promise<void> checked;
    std::shared_future<void> released = checked.get_future().share();
    controller->setReportListener ([&] (InstallReport report, uint32_t, uint32_t) {
        // Only the first report of an install is counted and held; the other reports pass straight
        // through.
        if (report != InstallReport::ExtractionStarted)
            return;
        ++started;
        released.wait();
    });

    // Started from the keyboard: Tab to the install button, Enter.
    juce::ComponentPeer& peer = *window.getWindow()->getPeer();
    // With no focus anywhere, the next Tab goes to the first control of the view. A focus left
    // from the window's opening would send it elsewhere.
    juce::Component::unfocusAllComponents();
    peer.handleKeyPress (tab);
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), shown.getInstallButton());
    peer.handleKeyPress (enter);
    // One deadline of 20 seconds covers both waits, the one for the start and the one for the
    // failure, so a hanging install cannot stall the run.
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 20000;
    while (started == 0 && juce::Time::getMillisecondCounter() < deadline)
        runMessages (10);
    ASSERT_EQ (started, 1) << "the install did not start";
    EXPECT_FALSE (window.getWindow()->getCloseButton()->isEnabled()) << "closable during the install";
    EXPECT_FALSE (shown.getInstallButton()->isVisible());
    // Nothing the keyboard does now starts a second install or closes the window.
    for (const juce::KeyPress& key : { enter, space, tab, shiftTab, escape, enter })
        peer.handleKeyPress (key);
    // Long enough for a press that was accepted by mistake to be delivered; without it the checks
    // below would run before its effect.
    runMessages (100);
    // During the install no control of the content may hold the focus. No focus at all, or a focus
    // outside the content, is accepted.
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent() != nullptr && shown.isParentOf (juce::Component::getCurrentlyFocusedComponent()),
               false);
    EXPECT_NE (controller->getWindowHolder()->getWindow(), nullptr);
    // Lets the job go on to its extraction, which fails for want of a payload. All checks of the
    // running state must stand above this line.
    checked.set_value();

    while (controller->getStage() != InstallStage::Failed && juce::Time::getMillisecondCounter() < deadline)
        runMessages (10);
    // The listener refers to local variables of this test, so it is taken off before they go out
    // of scope.
    controller->setReportListener (nullptr);
    ASSERT_EQ (controller->getStage(), InstallStage::Failed);
    EXPECT_TRUE (window.getWindow()->getCloseButton()->isEnabled()) << "not closable after the failure";
    EXPECT_EQ (shown.getStatusLabel()->getText(), text (L"安装包损坏，请重新下载！"));
    EXPECT_TRUE (shown.getExitButton()->isVisible());
    // Counted once more at the very end: a second install started by one of the keys may have
    // begun only after the first was released.
    EXPECT_EQ (started, 1) << "a second install was started";
    testsupport::clearInstallState();
}

TEST_F (MainContent, TabGoesRoundTheControlsOfTheVisibleViewInReadingOrder)
{
    juce::FilenameComponent& chooser = *content->getInstallDirChooser();
    juce::Component* const field = fieldOf (chooser);
    juce::Component* const browse = browseButtonOf (chooser);
    juce::Component* const install = content->getInstallButton();
    juce::Component* const link = content->getLicenceLink();
    juce::Component* const options = content->getMoreOptionsButton();
    const struct
    {
        // The views are shown one after another on the same window, so each starts from what the
        // one before left. The first does nothing because the window opens in it.
        const char* view;
        std::function<void()> show;
        int height;
        std::vector<juce::Component*> order;
    } views[] = {
        // The chooser is visible but lies below the collapsed panel: out of sight, out of reach.
        { "welcome", [] {}, layout::kCollapsedHeight, { install, link, options } },
        { "welcome, options open",
          [&] { content->expandOptions(); },
          layout::kExpandedHeight,
          { install, link, options, field, browse, content->getAutostartToggle() } },
        { "installing", [&] { content->showInstallingView(); }, layout::kCollapsedHeight, {} },
        { "finished", [&] { content->showFinishedView(); }, layout::kCollapsedHeight, { content->getLaunchButton() } },
        { "error", [&] { content->showErrorView(); }, layout::kCollapsedHeight, { content->getExitButton() } },
    };
    auto* const window = holder->getWindow()->getPeer();
    ASSERT_NE (window, nullptr);
    for (const auto& v : views)
    {
        v.show();
        // What is reachable depends on the window's size, which the system gives it in its own
        // time (under Wine through the X server, slowly on a loaded machine).
        for (int waited = 0; waited < 5000 && (content->getHeight() != v.height || window->getBounds().getHeight() != v.height); waited += 20)
            runMessages (20);
        // The focus is dropped so that the first Tab starts at the head of the order; the short
        // wait lets late focus events pass before the keys come.
        juce::Component::unfocusAllComponents();
        runMessages (50);
        std::vector<juce::Component*> forwards;
        // One Tab more than there are controls. In the welcome view four presses give install,
        // link, options and install again; in the installing view the single press must leave
        // nothing focused.
        for (size_t i = 0; i <= v.order.size(); ++i)
        {
            window->handleKeyPress (tab);
            forwards.push_back (juce::Component::getCurrentlyFocusedComponent());
        }
        std::vector<juce::Component*> expected = v.order;
        expected.push_back (v.order.empty() ? nullptr : v.order.front()); // and round again
        EXPECT_EQ (forwards, expected) << v.view;

        // The last Tab ended on the first control, so one step back must wrap round to the last.
        // With a single control that is the same one.
        window->handleKeyPress (shiftTab);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), v.order.empty() ? nullptr : v.order.back()) << v.view;
    }
}

TEST_F (MainContent, SpaceAndEnterPressTheFocusedButtonAndFlipTheTickBox)
{
    auto* const window = holder->getWindow()->getPeer();
    runMessages(); // the window's own focus events first: the keys come after them
    juce::Component::unfocusAllComponents();
    // Install button, licence link, options button: the count depends on the order checked in the
    // test above and changes when a control is added before the options button.
    for (int i = 0; i < 3; ++i)
        window->handleKeyPress (tab); // to the options button
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), content->getMoreOptionsButton());
    window->handleKeyPress (space);
    // A key press on a button takes effect through the message loop, not within the call, so the
    // result is waited for.
    EXPECT_TRUE (runMessagesUntil ([&] { return content->isOptionsExpanded(); }));

    for (int i = 0; i < 3; ++i)
        window->handleKeyPress (tab); // field, browse button, tick box
    juce::ToggleButton* const toggle = content->getAutostartToggle();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), toggle);
    // Space turns the box off and Enter turns it on again, so each key is shown to work and the
    // option ends as it began.
    window->handleKeyPress (space);
    EXPECT_TRUE (runMessagesUntil ([&] { return ! toggle->getToggleState(); }));
    EXPECT_FALSE (InstallSettings::getAutostart());
    window->handleKeyPress (enter);
    EXPECT_TRUE (runMessagesUntil ([&] { return toggle->getToggleState(); }));
    EXPECT_TRUE (InstallSettings::getAutostart());

    window->handleKeyPress (shiftTab);
    window->handleKeyPress (shiftTab);
    window->handleKeyPress (shiftTab); // back on the options button
    window->handleKeyPress (enter);
    EXPECT_TRUE (runMessagesUntil ([&] { return ! content->isOptionsExpanded(); }));
}

TEST_F (MainContent, TheFocusRingShowsOnlyWhileTheKeyboardMovesTheFocus)
{
    juce::Button* const install = content->getInstallButton();
    // One pixel in from the button's left edge, half way down: under the ring when it is drawn.
    const auto edge = [&] { return content->createComponentSnapshot (install->getBounds()).getPixelAt (1, 22); };
    const juce::Colour blue (0xFF008EE8);
    const juce::Colour ring (0xFFF1F2F3);
    auto* const window = holder->getWindow()->getPeer();

    runMessages(); // the window's own focus events first: the keys come after them
    juce::Component::unfocusAllComponents();
    EXPECT_EQ (edge(), blue);
    window->handleKeyPress (tab);
    ASSERT_TRUE (install->hasKeyboardFocus (false));
    EXPECT_EQ (edge(), ring);

    // A mouse press anywhere hides it; the focus stays where it was.
    const juce::Point<float> background (10.0f, 80.0f);
    window->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, background, juce::ModifierKeys::leftButtonModifier,
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    // The release, with no button held. Without it the framework would still take the mouse as
    // pressed when the next steps come.
    window->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, background, juce::ModifierKeys(),
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    EXPECT_TRUE (install->hasKeyboardFocus (false));
    EXPECT_EQ (edge(), blue);

    // Focused by the mouse: no ring either, until the keyboard moves the focus again.
    install->grabKeyboardFocus();
    EXPECT_EQ (edge(), blue);
    // One step back and one forward end on the same button, so the only difference from the check
    // above is how the focus got there.
    window->handleKeyPress (shiftTab);
    window->handleKeyPress (tab);
    EXPECT_EQ (edge(), ring);
}

TEST_F (MainContent, EveryControlTellsAScreenReaderItsRoleNameStateAndValue)
{
    juce::FilenameComponent& chooser = *content->getInstallDirChooser();
    // Read from the chooser, since the directory proposed depends on the machine.
    const std::string directory = chooser.getCurrentFileText().toStdString();
    struct Row
    {
        const char* control;
        juce::Component* component;
        std::string spoken;
    };
    // Each line is also printed, so the output of a run can be read as the whole of what a screen
    // reader is told, view by view. The view and the control's name are there to place a failure.
    const auto check = [] (const char* view, const std::vector<Row>& rows) {
        for (const Row& row : rows)
        {
            EXPECT_EQ (spoken (*row.component), row.spoken) << view << ": " << row.control;
            std::cout << view << " | " << row.control << " | " << spoken (*row.component) << "\n";
        }
    };
    auto* const close = holder->getWindow()->getCloseButton();
    ASSERT_NE (close, nullptr);

    check ("welcome", {
                          { "install button", content->getInstallButton(), "button | 一键安装 | focusable | -" },
                          { "licence link", content->getLicenceLink(), "link | 软件许可协议 | focusable | -" },
                          { "options button", content->getMoreOptionsButton(), "button | 更多选项 | focusable, expandable, collapsed | -" },
                          { "version", content->getVersionLabel(), "label | v1.7.4 | focusable | v1.7.4" },
                          { "agreement", content->getAgreeLabel(), "label | 我已阅读并同意 | focusable | 我已阅读并同意" },
                          { "close button", close, "button | 关闭 | focusable | -" },
                      });
    // Opening the window announces its name. Only the newest entry is compared because the list
    // still holds what earlier tests announced.
    EXPECT_EQ (frameworkAnnouncements().strings.getLast(), holder->getWindow()->getName());

    content->expandOptions();
    check ("welcome, options open",
           {
               { "options button", content->getMoreOptionsButton(), "button | 更多选项 | focusable, expandable, expanded | -" },
               { "caption", content->getOptionsCaptionLabel(), "label | 安装目录 | focusable | 安装目录" },
               { "directory", &chooser, "group | 安装目录 | focusable | -" },
               { "directory field", fieldOf (chooser), "combo box | " + directory + " | focusable, expandable, collapsed | " + directory },
               { "browse button", browseButtonOf (chooser), "button | 浏览 | focusable | -" },
               { "autostart", content->getAutostartToggle(), "tick box | 开机自动启动 | focusable, checkable, checked | -" },
           });
    EXPECT_EQ (browseButtonOf (chooser)->getAccessibilityHandler()->getHelp(), text (L"选择目录"));
    EXPECT_EQ (fieldOf (chooser)->getAccessibilityHandler()->getHelp(), text (L"安装目录"));
    // Changed without a notification: only the state the screen reader reads is wanted here, not
    // the reaction to a click.
    content->getAutostartToggle()->setToggleState (false, juce::dontSendNotification);
    check ("welcome, options open", { { "autostart, off", content->getAutostartToggle(), "tick box | 开机自动启动 | focusable, checkable | -" } });

    content->showInstallingView();
    EXPECT_EQ (frameworkAnnouncements().strings.getLast(), text (L"正在安装"));
    content->showExtractProgress (45, 100);
    // The framework's progress bar takes over its value on a timer, so messages must run before
    // 45% can be read from it.
    runMessages (50);
    check ("installing", {
                             { "progress bar", content->getProgressBar(), "progress bar | 安装进度 | focusable | 45%" },
                             { "status", content->getStatusLabel(), "label | 正在解压（45%） | focusable | 正在解压（45%）" },
                         });

    content->showFinishedView();
    content->showSuccessMessage();
    EXPECT_EQ (frameworkAnnouncements().strings.getLast(), text (L"安装成功！"));
    check ("finished", { { "launch button", content->getLaunchButton(), "button | 立即体验 | focusable | -" } });

    content->showErrorView();
    EXPECT_EQ (frameworkAnnouncements().strings.getLast(), text (L"发生错误了！"));
    // The general text was announced on entering the view; the reason must be announced as well,
    // or a listener would learn only that something went wrong.
    content->showCopyFailedMessage();
    EXPECT_EQ (frameworkAnnouncements().strings.getLast(), text (L"复制文件失败，请重启后尝试。"));
    EXPECT_EQ (lowPriorityAnnouncements, 0) << "results are announced at once, over what is being said";
    check ("error", {
                        { "exit button", content->getExitButton(), "button | 退出 | focusable | -" },
                        { "status", content->getStatusLabel(), "label | 复制文件失败，请重启后尝试。 | focusable | 复制文件失败，请重启后尝试。" },
                    });
}

TEST_F (MainContent, TheDirectoryListAndTheFolderBrowserShowTheWindowsLookAndLanguage)
{
    // The directory field's list of earlier choices, opened as a click opens it: in the window's
    // grey edge, the current choice highlighted in its blue and ticked with a tick no larger than
    // the window's own.
    content->expandOptions();
    runMessages();
    juce::ComboBox* field = fieldOf (*content->getInstallDirChooser());
    // The list opens in its own time (slowly on a loaded machine); the framework names its window
    // "menu", which sets it apart from the drop shadows it may put on the desktop beside it. Under
    // Wine on a loaded machine a list was once never seen in thirty seconds: it is asked for again.
    juce::Component* list = nullptr;
    for (int attempt = 0; list == nullptr && attempt < 3; ++attempt)
    {
        // A list that may still be on its way from the last attempt is dismissed first, so that
        // two are not open at once.
        juce::PopupMenu::dismissAllActiveMenus();
        field->showPopup();
        for (int waited = 0; list == nullptr && waited < 10000; waited += 50)
        {
            runMessages (50);
            // The list is a window of its own on the desktop, not a child of the field, so the
            // desktop's windows are searched. The installer's own window is passed over.
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* c = juce::Desktop::getInstance().getComponent (i); c != holder->getWindow() && c->isShowing() && c->getName() == "menu")
                    list = c;
        }
    }
    ASSERT_NE (list, nullptr) << "the list did not open";
    runMessages();
    // The picture is taken while the list is open and is all that is used afterwards: once
    // dismissed, the list may be deleted and its pointer must not be followed.
    const juce::Image shot = list->createComponentSnapshot (list->getLocalBounds());
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ (shot.getPixelAt (0, shot.getHeight() / 2), juce::Colour (0xFF3F444D));
    EXPECT_EQ (shot.getPixelAt (shot.getWidth() - 4, shot.getHeight() / 2), juce::Colour (0xFF008EE8));
    // Grows into the smallest rectangle round the tick. Light pixels at (8, 10) and (14, 16) alone
    // would give x 8, y 10 and a size of 7 by 7.
    juce::Rectangle<int> tick;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 2; x < 24; ++x)
            if (const juce::Colour c = shot.getPixelAt (x, y); c.getRed() > 160 && c.getGreen() > 160)
                tick = tick.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : tick.getUnion ({ x, y, 1, 1 });
    EXPECT_FALSE (tick.isEmpty()) << "the current choice is not ticked";
    EXPECT_LE (tick.getHeight(), 10);

    // The framework's folder browser as its chooser builds it where the desktop has no folder
    // dialog: the interface's words and the window's colours.
    juce::FileBrowserComponent browser (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                        juce::File (juce::String (toUtf8 (scratch.path()).c_str())), nullptr, nullptr);
    // The title goes through the framework's translation, as in its own chooser, so the check of
    // the name shows that the interface's words are in force.
    juce::FileChooserDialogBox box (TRANS ("Choose a new directory"), {}, browser, false, browser.findColour (juce::AlertWindow::backgroundColourId));
    EXPECT_EQ (box.getName(), text (L"选择目录"));
    std::vector<juce::String> words;
    // Held in a std::function because it calls itself to reach the nested parts. Buttons that are
    // hidden do not count, since the user never reads their words.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->isVisible())
                words.push_back (button->getButtonText());
            if (auto* label = dynamic_cast<juce::Label*> (child))
                words.push_back (label->getText());
            collect (*child);
        }
    };
    collect (box);
    for (const wchar_t* word : { L"选择", L"取消", L"名称：" })
        EXPECT_NE (std::find (words.begin(), words.end(), text (word)), words.end()) << toUtf8 (word);
    // The box needs a size before it is drawn. The two points below are a corner, which shows the
    // dialog's background, and the centre of 600 by 500, which lies in the list.
    box.setSize (600, 500);
    const juce::Image browserShot = box.createComponentSnapshot (box.getLocalBounds());
    EXPECT_EQ (browserShot.getPixelAt (4, 4), juce::Colour (0xFF24262D));
    EXPECT_EQ (browserShot.getPixelAt (300, 250), juce::Colour (0xFF000000)); // the empty folder list

    // From the keyboard: the focus the dialog takes on opening goes to its name field; Return in
    // the empty field presses the accepting button, Escape closes the dialog as Cancel does.
    juce::TextEditor* nameField = nullptr;
    juce::Button* accept = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            // The first text editor met is kept and later ones are ignored. The accepting button
            // is found by its translated text, so it depends on the words checked above.
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child); editor != nullptr && nameField == nullptr)
                nameField = editor;
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text (L"选择"))
                accept = button;
            find (*child);
        }
    };
    find (box);
    ASSERT_NE (nameField, nullptr);
    ASSERT_NE (accept, nullptr);
    // If the dialog itself took the keyboard, the focus would stay on it and typed keys would not
    // reach the name field.
    EXPECT_FALSE (box.getWantsKeyboardFocus());
    EXPECT_EQ (box.createKeyboardFocusTraverser()->getDefaultComponent (&box), nameField);
    bool accepted = false;
    // Replaces the button's click callback with one that only sets a flag, so acceptance is seen
    // without a real folder being chosen.
    accept->onClick = [&accepted] { accepted = true; };
    nameField->setText ({});
    // Handed straight to the field, because this dialog was built without a window of its own and
    // no system window could deliver the key.
    nameField->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The press may arrive through the message loop, so it gets up to 50 rounds of 20
    // milliseconds, about a second, and the loop ends as soon as it has come.
    for (int i = 0; i < 50 && ! accepted; ++i)
        runMessages (20);
    EXPECT_TRUE (accepted) << "Return in the empty name field did not accept";
    // Escape is recognised by the dialog being hidden, so it has to be visible beforehand for the
    // check to mean anything.
    box.setVisible (true);
    nameField->keyPressed (escape);
    for (int i = 0; i < 50 && box.isVisible(); ++i)
        runMessages (20);
    EXPECT_FALSE (box.isVisible()) << "Escape in the name field did not close the dialog";
}
