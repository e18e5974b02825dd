#include "maincontentcomponent.h"

#include "installer.h"
#include "installsettings.h"
#include "mainwindow.h"
#include "productfacts.h"
#include "records.h"
#include "registryrecords.h"
#include "testsupport.h"
#include "twstring.h"
#include "xlookandfeel.h"

#include <atomic>
#include <cmath>
#include <future>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
juce::String text (const wchar_t* wide)
{
    return juce::String::fromUTF8 (toUtf8 (wide).c_str());
}

// The window as the controller shows it, on a running message manager.
class MainContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallSettings::setAutostart (true);
        controller = std::make_unique<InstallerApp>();
        controller->setInstallPath (testsupport::join (scratch.path(), L"Programs"));
        holder = std::make_unique<MainWindowHolder>();
        holder->showAndActivate();
        content = holder->getContent();
        content->showWelcomeView();
    }

    void TearDown() override
    {
        holder.reset();
        controller.reset();
    }

    void runMessages (int milliseconds = 300) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    // Clicks a button as the user's click reaches it: the framework delivers it through the
    // message loop to every listener the button has. Returns once it was delivered, so a window
    // that never listens to the button fails the checks that follow.
    void click (juce::Button* button)
    {
        struct Delivered : juce::Button::Listener
        {
            bool done = false;
            void buttonClicked (juce::Button*) override { done = true; }
        } delivered;
        button->addListener (&delivered);
        button->triggerClick();
        const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 10000;
        while (! delivered.done && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        button->removeListener (&delivered);
        EXPECT_TRUE (delivered.done) << "the click never arrived";
    }

    juce::Rectangle<int> windowBounds() const { return holder->getWindow()->getBounds(); }

    juce::ScopedJuceInitialiser_GUI gui;
    testsupport::TempDir scratch;
    // The controller clears earlier runs' extraction folders from the temporary folder: its own.
    testsupport::ScopedTemporaryFolder temporary { scratch.path() };
    std::unique_ptr<InstallerApp> controller;
    std::unique_ptr<MainWindowHolder> holder;
    MainContentComponent* content = nullptr;
};

int widthOf (const wchar_t* wide)
{
    return static_cast<int> (std::ceil (juce::Font ("Microsoft YaHei UI", 14.0f, juce::Font::plain).getStringWidthFloat (text (wide))));
}
} // namespace

TEST_F (MainContent, WidgetsSitAtTheirPlaces)
{
    const struct { juce::Component* widget; juce::Rectangle<int> bounds; } fixed[] = {
        { content->getOptionsCaptionLabel(), { 16, 340, 300, 12 } },
        { content->getInstallDirChooser(), { 16, 358, 518, 28 } },
        { content->getProgressBar(), { 155, 200, 238, 20 } },
        { content->getStatusLabel(), { 234, 226, 120, 12 } },
        { content->getInstallButton(), { 192, 190, 168, 44 } },
        { content->getExitButton(), { 192, 190, 168, 44 } },
        { content->getLaunchButton(), { 192, 190, 168, 44 } },
        { content->getMoreOptionsButton(), { 440, 318, 100, 30 } },
        { content->getAutostartToggle(), { 16, 388, 80, 28 } },
    };
    for (const auto& f : fixed)
        EXPECT_EQ (f.widget->getBounds(), f.bounds) << f.widget->getName();

    EXPECT_EQ (content->getVersionLabel()->getBounds(), juce::Rectangle<int> (225, 160, widthOf (L"v1.7.4") + 60, 16));
    EXPECT_EQ (content->getVersionLabel()->getText(), "v1.7.4");
    const auto agree = content->getAgreeLabel()->getBounds();
    EXPECT_EQ (agree, juce::Rectangle<int> (199, 256, widthOf (L"我已阅读并同意") + 1, 12));
    EXPECT_EQ (content->getLicenceLink()->getBounds(), juce::Rectangle<int> (agree.getRight(), 256, widthOf (L"软件许可协议") + 1, 12));
    EXPECT_EQ (content->getLicenceLink()->getURL().toString (false), kLicencePageUrl);
    EXPECT_TRUE (juce::String (kLicencePageUrl).endsWith ("/account/privacy_introduce/"));
}

TEST_F (MainContent, WelcomeViewOpensAndClosesItsOptionsPanel)
{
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

    click (content->getMoreOptionsButton());
    EXPECT_FALSE (content->isOptionsExpanded());
    EXPECT_EQ (windowBounds().getHeight(), 410);
}

TEST_F (MainContent, ProgressTexts)
{
    content->showInstallingView();
    EXPECT_EQ (content->getStatusLabel()->getText(), text (L"正在安装"));
    EXPECT_TRUE (content->getProgressBar()->isVisible());
    EXPECT_FALSE (content->getInstallButton()->isVisible());
    EXPECT_FALSE (content->getMoreOptionsButton()->isVisible());

    const struct { bool extract; uint32_t done; uint32_t total; const wchar_t* line; double value; } cases[] = {
        { true, 0, 0, L"正在解压", 0.0 },
        { true, 1, 3, L"正在解压（33%）", 0.33 },
        { true, 0, 62, L"正在解压", 0.0 },
        { false, 0, 0, L"正在安装", 0.0 },
        { false, 31, 62, L"正在安装（50%）", 0.5 },
        { false, 62, 62, L"正在安装（100%）", 1.0 },
    };
    for (const auto& c : cases)
    {
        if (c.extract)
            content->showExtractProgress (c.done, c.total);
        else
            content->showInstallProgress (c.done, c.total);
        EXPECT_EQ (content->getStatusLabel()->getText(), text (c.line)) << c.done << "/" << c.total;
        EXPECT_NEAR (content->getProgressBar()->getValue(), c.value, 0.005) << c.done << "/" << c.total;
        EXPECT_EQ (content->getStatusLabel()->getBounds(), juce::Rectangle<int> (234, 226, 120, 12));
    }
    content->showExtractProgress (1, 3);
}

TEST_F (MainContent, FinishedAndErrorViewsCentreTheirMessage)
{
    content->showInstallingView();
    content->showFinishedView();
    content->showSuccessMessage();
    EXPECT_TRUE (content->getLaunchButton()->isVisible());
    EXPECT_FALSE (content->getProgressBar()->isVisible());
    EXPECT_TRUE (content->getStatusLabel()->isVisible());
    EXPECT_EQ (content->getStatusLabel()->getText(), text (L"安装成功！"));
    const int successWidth = widthOf (L"安装成功！");
    EXPECT_EQ (content->getStatusLabel()->getBounds(), juce::Rectangle<int> ((548 - successWidth) / 2, 246, successWidth + 6, 12));

    for (const bool damaged : { true, false })
    {
        content->showErrorView();
        EXPECT_EQ (content->getStatusLabel()->getText(), text (L"发生错误了！"));
        if (damaged)
            content->showPackageDamagedMessage();
        else
            content->showCopyFailedMessage();
        const wchar_t* message = damaged ? L"安装包损坏，请重新下载！" : L"复制文件失败，请重启后尝试。";
        EXPECT_EQ (content->getStatusLabel()->getText(), text (message));
        EXPECT_EQ (content->getStatusLabel()->getY(), 246);
        EXPECT_TRUE (content->getExitButton()->isVisible());
        EXPECT_FALSE (content->getLaunchButton()->isVisible());
        EXPECT_FALSE (content->getInstallButton()->isVisible());
        EXPECT_FALSE (content->getProgressBar()->isVisible());
    }
}

TEST_F (MainContent, RefusedDirectoriesAreReportedInTheOptionsCaption)
{
    const juce::String invalid = juce::String::fromUTF8 (toUtf8 (testsupport::unusableFolderPath()).c_str());
    content->getInstallDirChooser()->setCurrentFile (juce::File::createFileWithoutCheckingPath (invalid), false, juce::dontSendNotification);
    const InstallStage before = controller->getStage();
    click (content->getInstallButton());
    EXPECT_EQ (content->getOptionsCaptionLabel()->getText(), text (L"安装目录非法，请重新选择！"));
    EXPECT_TRUE (content->isOptionsExpanded());
    EXPECT_EQ (content->getMoreOptionsButton()->getButtonText(), text (L"更多选项 \u2191"));
    EXPECT_EQ (controller->getStage(), before); // no install started

    // Collapsing keeps the message in the hidden caption.
    click (content->getMoreOptionsButton());
    EXPECT_EQ (content->getOptionsCaptionLabel()->getText(), text (L"安装目录非法，请重新选择！"));
}

TEST_F (MainContent, AChosenDirectoryIsCompletedWithTheProductFolders)
{
    const juce::File apps (juce::String::fromUTF8 (toUtf8 (scratch.path()).c_str()));
    const struct { juce::File chosen; juce::File completed; } cases[] = {
        { apps.getChildFile ("Apps"), apps.getChildFile ("Apps").getChildFile ("Brannock").getChildFile ("Tarnwick") },
        { apps.getChildFile ("tarnwick"), apps.getChildFile ("tarnwick").getChildFile ("Brannock").getChildFile ("Tarnwick") },
        { apps.getChildFile ("Tarnwick"), apps.getChildFile ("Tarnwick") },
    };
    for (const auto& c : cases)
    {
        content->getInstallDirChooser()->setCurrentFile (c.chosen, false, juce::sendNotificationAsync);
        runMessages();
        EXPECT_EQ (content->getInstallDirChooser()->getCurrentFile(), c.completed) << c.chosen.getFullPathName();
    }
}

TEST_F (MainContent, TheAutostartToggleWritesTheOption)
{
    juce::ToggleButton* toggle = content->getAutostartToggle();
    click (content->getMoreOptionsButton());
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
    holder->getWindow()->closeButtonPressed();
    EXPECT_NE (holder->getWindow(), nullptr);
}

TEST_F (MainContent, TheLookSizesFontsAndLaysOutTheDirectoryChooser)
{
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
    const int browseWidth = static_cast<int> (std::ceil (XLookAndFeel::lookAndFeelFont (14.0f).getStringWidthFloat (text (L"浏览")))) + 32;
    EXPECT_EQ (browse->getBounds(), juce::Rectangle<int> (518 - browseWidth, 0, browseWidth, 28));
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (0, 0, 518 - browseWidth - 12, 28));
    EXPECT_EQ (field->findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xFF000000));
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
    ASSERT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), laterLook);
    holder.reset();
    content = nullptr;
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), laterLook);
}

TEST_F (MainContent, TheControllersStartReadsTheRecordsAndShowsTheWelcomeView)
{
    testsupport::clearInstallState();
    const std::wstring recorded = testsupport::join (scratch.path(), L"Recorded");
    regSetString (RegistryRoot::LocalMachine, product::kProductKey, L"InstallPath", recorded);
    setVersionValue (true, L"current", L"1.7.3");
    setVersionValue (true, L"last", L"1.7.2");
    holder.reset();
    content = nullptr;

    controller->prepare();
    runMessages();
    EXPECT_EQ (controller->getStage(), InstallStage::Ready);
    EXPECT_EQ (controller->getLastVersion(), L"1.7.2");
    EXPECT_EQ (controller->getCurrentVersion(), L"1.7.3");
    EXPECT_EQ (controller->getRegisteredInstallPath(), recorded);
    EXPECT_EQ (InstallSettings::getRegisteredInstallPath(), recorded);
    EXPECT_EQ (controller->getInstallPath(), recorded) << "the recorded directory, even though it does not exist";
    ASSERT_NE (controller->getWindowHolder(), nullptr);
    EXPECT_TRUE (controller->getWindowHolder()->getContent()->getInstallButton()->isVisible());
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

    std::atomic<bool> started { false };
    std::promise<void> checked;
    std::shared_future<void> released = checked.get_future().share();
    controller->setReportListener ([&] (InstallReport report, uint32_t, uint32_t) {
        if (report != InstallReport::ExtractionStarted)
            return;
        started = true;
        released.wait();
    });

    click (shown.getInstallButton());
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! started && juce::Time::getMillisecondCounter() < deadline)
        runMessages (10);
    ASSERT_TRUE (started) << "the install did not start";
    EXPECT_FALSE (window.getWindow()->getCloseButton()->isEnabled()) << "closable during the install";
    EXPECT_FALSE (shown.getInstallButton()->isVisible());
    checked.set_value();

    while (controller->getStage() != InstallStage::Failed && juce::Time::getMillisecondCounter() < deadline)
        runMessages (10);
    controller->setReportListener (nullptr);
    ASSERT_EQ (controller->getStage(), InstallStage::Failed);
    EXPECT_TRUE (window.getWindow()->getCloseButton()->isEnabled()) << "not closable after the failure";
    EXPECT_EQ (shown.getStatusLabel()->getText(), text (L"安装包损坏，请重新下载！"));
    EXPECT_TRUE (shown.getExitButton()->isVisible());
    testsupport::clearInstallState();
}
