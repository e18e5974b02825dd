#include "installerapplication.h"

#include "commandline.h"
#include "commandoptions.h"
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
    const std::vector<std::wstring> arguments = commandLineArguments();
    const CommandOptions options = parseCommandOptions (arguments, kSwitchStyle);
    if (! options.logPath.empty())
        TwLog::instance().copyTo (options.logPath);
    if (options.kind == RunKind::Help || options.kind == RunKind::BadCommandLine)
    {
        if (options.kind == RunKind::Help)
        {
            showCommandLineText (commandOptionsHelp (kSwitchStyle), false, true);
        }
        else
        {
            TWLOG (product::kLogModule) << L"command line refused: " << options.error;
            const std::wstring help = kSwitchStyle == SwitchStyle::WindowsInstaller ? L" (/? lists the switches)" : L" (--help lists the switches)";
            // Never in a message box: a deployment tool that gave a wrong switch would wait on it
            // for good. The console the installer was started from, and the log, say why.
            showCommandLineText (L"installer: " + options.error + help + L"\n", true, false);
            setApplicationReturnValue (exitCodeOf (RunOutcome::BadCommandLine));
        }
        runOnMessageThread ([] { juce::JUCEApplicationBase::quit(); });
        return;
    }
    const bool silent = options.kind == RunKind::Silent || options.kind == RunKind::SilentWithProgress;

    // Every other run shows the window, an update its progress. Without a display to show it on
    // (a Linux session with none, a service) there is nothing to do: fail before touching
    // anything. A silent run needs none.
    if (options.kind != RunKind::Silent && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        TWLOG (product::kLogModule) << L"no display to show the window on";
        std::fputs ("installer: no display to show the window on\n", stderr);
        setApplicationReturnValue (silent ? exitCodeOf (RunOutcome::Failed) : 1);
        runOnMessageThread ([] { juce::JUCEApplicationBase::quit(); });
        return;
    }

    controller_ = std::make_unique<InstallerApp>();

    TwNamedMutex::Status status = TwNamedMutex::Status::Failed;
    auto mutex = TwNamedMutex::create (product::kInstallerMutexName, status);
    if (mutex == nullptr)
    {
        // Another installer runs (or the guard is unusable): end without showing anything; a
        // silent run says so in its exit code.
        if (silent)
        {
            TWLOG (product::kLogModule) << L"another installation runs";
            setApplicationReturnValue (exitCodeOf (RunOutcome::AnotherInstallation));
        }
        controller_.reset();
        runOnMessageThread ([] { juce::JUCEApplicationBase::quit(); });
        return;
    }

    // Whose per-user records this run writes, when not simply this process's own user's.
    if (const std::wstring account = twDesktopAccountDescription(); ! account.empty())
        TWLOG (product::kLogModule) << account;

    controller_->setInstanceMutex (std::move (mutex));
    controller_->parseCommandLine (arguments);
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
