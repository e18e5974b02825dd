#pragma once

// The installer's window as the controller shows it, for the window's tests (both builds and the
// Linux-only ones): the fixture and the helpers that reach into the directory chooser.
#include "installer.h"
#include "installsettings.h"
#include "maincontentcomponent.h"
#include "mainwindow.h"
#include "testsupport.h"
#include "twstring.h"

#include <functional>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

inline juce::String text (const wchar_t* wide)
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
    // Runs the message loop until the condition holds, at most the time given (a loaded machine,
    // or a build under ThreadSanitizer, takes its time over a posted click); whether it held.
    bool runMessagesUntil (const std::function<bool()>& condition, int milliseconds = 5000)
    {
        for (int waited = 0; ! condition() && waited < milliseconds; waited += 10)
            runMessages (10);
        return condition();
    }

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

inline juce::ComboBox* fieldOf (juce::FilenameComponent& chooser)
{
    for (auto* child : chooser.getChildren())
        if (auto* field = dynamic_cast<juce::ComboBox*> (child))
            return field;
    return nullptr;
}

inline juce::Button* browseButtonOf (juce::FilenameComponent& chooser)
{
    for (auto* child : chooser.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            return button;
    return nullptr;
}
