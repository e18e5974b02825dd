#include "installerapplication.h"

#include "commandline.h"
#include "installer.h"
#include "messagethread.h"
#include "productfacts.h"
#include "twdesktopaccount.h"
#include "twlog.h"
#include "twnamedmutex.h"

#include <cstdio>

installerApplication::installerApplication() = default;

installerApplication::~installerApplication()
{
    controller_.reset();
}

void installerApplication::initialise (const juce::String&)
{
    // Every run shows the window, an update its progress. Without a display to show it on (a
    // Linux session with none, a service) there is nothing to do: fail before touching anything.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        TWLOG (product::kLogModule) << L"no display to show the window on";
        std::fputs ("installer: no display to show the window on\n", stderr);
        setApplicationReturnValue (1);
        runOnMessageThread ([] { juce::JUCEApplicationBase::quit(); });
        return;
    }

    controller_ = std::make_unique<InstallerApp>();

    TwNamedMutex::Status status = TwNamedMutex::Status::Failed;
    auto mutex = TwNamedMutex::create (product::kInstallerMutexName, status);
    if (mutex == nullptr)
    {
        // Another installer runs (or the guard is unusable): end without showing anything.
        controller_.reset();
        runOnMessageThread ([] { juce::JUCEApplicationBase::quit(); });
        return;
    }

    // Whose per-user records this run writes, when not simply this process's own user's.
    if (const std::wstring account = twDesktopAccountDescription(); ! account.empty())
        TWLOG (product::kLogModule) << account;

    controller_->setInstanceMutex (std::move (mutex));
    controller_->parseCommandLine (commandLineArguments());
    controller_->prepare();
}

void installerApplication::systemRequestedQuit()
{
    if (controller_ != nullptr && controller_->isInstalling())
        return;
    quit();
}

void installerApplication::shutdown()
{
    if (controller_ != nullptr)
        controller_->shutdown();
    controller_.reset();
}
