#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class InstallerApp;

// The framework's application object: takes the single-instance mutex, hands the command line to
// the install controller and relays start-up and shutdown. A second copy ends silently.
class installerApplication : public juce::JUCEApplication
{
public:
    installerApplication();
    ~installerApplication() override;

    const juce::String getApplicationName() override { return "installer"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    // Refused while an install writes files: the session's end (or any other request to quit)
    // then waits for its result.
    void systemRequestedQuit() override;

private:
    std::unique_ptr<InstallerApp> controller_;
};
