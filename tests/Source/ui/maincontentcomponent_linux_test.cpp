// What only the Linux build draws or runs itself around the window: its own question box, and the
// desktop's folder dialog where one is installed.
#include "interfacetexts.h"
#include "maincontentfixture.h"
#include "messagebox.h"
#include "productfacts.h"
#include "testsupport.h"
#include "twstring.h"
#include "xlookandfeel.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <string>
#include <utility>
#include <vector>

// Linux draws the product-still-running question itself (Windows shows the system's box).
TEST_F (MainContent, TheQuestionBoxIsDrawnInTheWindowsLookCentredOverItAndAnswers)
{
    runMessages();
    const std::wstring question = texts::stillRunningMessage();
    for (const int answer : { 0, 1 })
    {
        juce::Rectangle<int> bounds;
        juce::Image image;
        std::vector<std::pair<juce::String, juce::Rectangle<int>>> buttons;
        juce::Timer::callAfterDelay (300, [&] {
            auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            if (alert == nullptr)
            {
                juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                return;
            }
            bounds = alert->getScreenBounds();
            image = alert->createComponentSnapshot (alert->getLocalBounds());
            for (auto* child : alert->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (child))
                    buttons.emplace_back (button->getButtonText(), button->getBounds());
            alert->exitModalState (answer);
        });
        auto* peer = holder->getWindow()->getPeer();
        ASSERT_NE (peer, nullptr);
        EXPECT_EQ (askRetryOrCancel (peer->getNativeHandle(), product::kDisplayName, question.c_str()), answer == 1);
        ASSERT_TRUE (image.isValid()) << "no question box was shown";

        const juce::Point<int> offCentre = bounds.getCentre() - windowBounds().getCentre();
        EXPECT_LE (std::abs (offCentre.x) + std::abs (offCentre.y), 2) << "not centred over the window";
        // As wide as its text needs, with the framework's least width for a box.
        const int textWidth = static_cast<int> (XLookAndFeel::lookAndFeelFont (14.0f).getStringWidthFloat (text (question.c_str())));
        EXPECT_GE (bounds.getWidth(), textWidth + 40);
        EXPECT_LE (bounds.getWidth(), std::max (350, textWidth + 80));

        // The window's background inside a grey edge; where the framework drew its large warning
        // triangle (the top-left corner), nothing but the background.
        EXPECT_EQ (image.getPixelAt (0, 0), juce::Colour (0xFF3F444D));
        for (int y = 2; y < 60; y += 3)
            for (int x = 2; x < 60; x += 3)
                ASSERT_EQ (image.getPixelAt (x, y), juce::Colour (0xFF24262D)) << x << "," << y;
        // Retry filled like the window's primary button, Cancel like its browse button.
        ASSERT_EQ (buttons.size(), 2u);
        EXPECT_EQ (buttons[0].first, text (L"重试"));
        EXPECT_EQ (buttons[1].first, text (L"取消"));
        EXPECT_EQ (buttons[0].second.getHeight(), 32);
        EXPECT_EQ (image.getPixelAt (buttons[0].second.getX() + 4, buttons[0].second.getCentreY()), juce::Colour (0xFF008EE8));
        EXPECT_EQ (image.getPixelAt (buttons[1].second.getX() + 4, buttons[1].second.getCentreY()), juce::Colour (0xFF3F444D));
    }
}

// A desktop with a folder dialog of its own (here a stand-in for it, found on the PATH as the
// desktop's would be) gets that dialog from the browse button, titled in the interface's language.
TEST_F (MainContent, TheBrowseButtonUsesTheDesktopsFolderDialogWhereOneIsInstalled)
{
    const std::wstring bin = testsupport::join (scratch.path(), L"bin");
    const std::wstring asked = testsupport::join (scratch.path(), L"asked");
    const std::wstring chosen = testsupport::join (scratch.path(), L"Chosen");
    ASSERT_TRUE (juce::File (juce::String (toUtf8 (bin).c_str())).createDirectory());
    ASSERT_TRUE (juce::File (juce::String (toUtf8 (chosen).c_str())).createDirectory());
    const std::wstring dialog = testsupport::join (bin, L"zenity");
    ASSERT_TRUE (testsupport::writeFile (dialog, "#!/bin/sh\nprintf '%s\\n' \"$@\" >'" + toUtf8 (asked) + "'\necho '" + toUtf8 (chosen) + "'\n"));
    ASSERT_TRUE (juce::File (juce::String (toUtf8 (dialog).c_str())).setExecutePermission (true));
    testsupport::ScopedEnvironment path ("PATH", bin + L":" + testsupport::environment ("PATH"));

    content->expandOptions();
    runMessages();
    juce::FilenameComponent& chooser = *content->getInstallDirChooser();
    click (browseButtonOf (chooser));
    const juce::File completed = juce::File (juce::String (toUtf8 (chosen).c_str())).getChildFile ("Brannock").getChildFile ("Tarnwick");
    for (int i = 0; i < 100 && chooser.getCurrentFile() != completed; ++i)
        runMessages (100);
    EXPECT_EQ (chooser.getCurrentFile(), completed);
    const std::string arguments = testsupport::readFile (asked);
    for (const char* argument : { "--file-selection\n", "--directory\n", "--title=选择目录\n" })
        EXPECT_NE (arguments.find (argument), std::string::npos) << argument << " not in:\n" << arguments;
}
