#include "installerapplication.h"

#include "commandline.h"
#include "installer.h"
#include "messagethread.h"
#include "twnamedmutex.h"

const wchar_t* const kInstallerMutexName = L"Installer-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_Tarnwick";

installerApplication::installerApplication() = default;

installerApplication::~installerApplication()
{
    controller.reset();
}

void installerApplication::initialise (const juce::String&)
{
    controller = std::make_unique<InstallerApp>();

    TwNamedMutex::Status status = TwNamedMutex::Status::Failed;
    auto mutex = TwNamedMutex::create (kInstallerMutexName, status);
    if (mutex == nullptr)
    {
        // Another installer runs (or the guard is unusable): end without showing anything.
        controller.reset();
        runOnMessageThread ([] { juce::JUCEApplicationBase::quit(); });
        return;
    }

    controller->setInstanceMutex (std::move (mutex));
    controller->parseCommandLine (commandLineArguments());
    controller->prepare();
}

void installerApplication::shutdown()
{
    if (controller != nullptr)
        controller->shutdown();
    controller.reset();
}
