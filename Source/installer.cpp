#include "installer.h"

#include "extraction.h"
#include "fileops.h"
#include "installsettings.h"
#include "messagethread.h"
#include "productprocess.h"
#include "productversion.h"
#include "registryrecords.h"
#include "twnamedmutex.h"
#include "twpath.h"
#include "twprocess.h"
#include "twthread.h"
#include "twversion.h"
#include "ui/maincontentcomponent.h"
#include "ui/mainwindow.h"

#include <atomic>
#include <juce_gui_basics/juce_gui_basics.h>
#include <stdexcept>

namespace
{
std::atomic<InstallerApp*> processController { nullptr };

constexpr int kQuitDelayMs = 100;

MainContentComponent* contentOf (MainWindowHolder* holder)
{
    return holder != nullptr ? holder->getContent() : nullptr;
}
} // namespace

std::wstring normalisedVersion (const std::wstring& recorded)
{
    try
    {
        return versionToString (parseVersion (recorded));
    }
    catch (const std::exception&)
    {
        return versionToString ({});
    }
}

InstallerApp::InstallerApp()
{
    processController = this;
    InstallSettings::setNames (L"Brannock", L"Tarnwick", L"Varnholt");
    InstallSettings::setVersion (parseVersion (kProductVersion));
}

InstallerApp::~InstallerApp()
{
    stopTimer();
    worker.reset();
    window.reset();
}

InstallerApp* InstallerApp::instance()
{
    return processController;
}

void InstallerApp::setInstanceMutex (std::unique_ptr<TwNamedMutex> mutex)
{
    instanceMutex = std::move (mutex);
}

void InstallerApp::parseCommandLine (const std::vector<std::wstring>& arguments)
{
    mode = arguments.size() >= 2 && arguments[1] == L"update" ? InstallMode::Update : InstallMode::Interactive;
}

void InstallerApp::prepare()
{
    presetAutostart();
    start();
}

void InstallerApp::presetAutostart()
{
    // Without an earlier installation an interactive install keeps the initial choice (on).
    std::wstring current;
    queryVersionValue (L"current", current);
    if (mode == InstallMode::Interactive && current.empty())
        return;
    std::wstring entry;
    const bool readable = regQueryString (RegistryRoot::CurrentUser, kRunKey, kAutostartValue, entry);
    InstallSettings::setAutostart (readable && autostartTextNamesProduct (entry));
}

void InstallerApp::start()
{
    worker = std::make_unique<TwThread>();
    window = std::make_unique<MainWindowHolder>();
    readRegisteredState();
    resolveInstallPath();
    stage = InstallStage::Ready;
    window->showAndActivate();

    if (mode == InstallMode::Interactive)
    {
        window->getContent()->showWelcomeView();
        return;
    }

    if (tryStopProductSilently())
    {
        setCloseButtonEnabled (false);
        window->getContent()->showInstallingView();
        startUpdateInstall();
    }
    else
    {
        window->getContent()->showWelcomeView();
    }
}

void InstallerApp::readRegisteredState()
{
    std::wstring last;
    queryVersionValue (L"last", last);
    lastVersion = normalisedVersion (last);
    std::wstring current;
    queryVersionValue (L"current", current);
    currentVersion = normalisedVersion (current);
    registeredInstallPath.clear();
    regQueryString (RegistryRoot::LocalMachine, kProductKey, L"InstallPath", registeredInstallPath);
    InstallSettings::setRegisteredInstallPath (registeredInstallPath);
}

void InstallerApp::resolveInstallPath()
{
    std::wstring path = InstallSettings::getRegisteredInstallPath();
    if (path.empty())
        path = programFilesPath() + kTwPathSeparator + InstallSettings::getCompanyName() + kTwPathSeparator
               + InstallSettings::getProductName();
    installPath = path;
}

void InstallerApp::startInstall (void* parentWindow)
{
    if (! confirmProductStopped (parentWindow))
        return;

    setCloseButtonEnabled (false);
    if (auto* content = contentOf (window.get()))
        content->showInstallingView();
    startUpdateInstall();
}

void InstallerApp::startUpdateInstall()
{
    ensureDirectory (installPath);
    if (worker == nullptr)
        return;
    worker->start();
    TwThread* const thread = worker.get();
    worker->postTask ([thread] { extractionJob (*thread); });
}

void InstallerApp::finishInstall()
{
    refreshTaskbarPin();
    retireLastVersion();
    cleanBrowserCache();
    removeLegacyShortcuts (L"Tarnwick");
    writeInstallRecords();
    createDesktopShortcut();
    createStartMenuShortcut();
    if (InstallSettings::getAutostart())
        writeAutostartEntry();

    stage = InstallStage::Succeeded;
    setCloseButtonEnabled (true);
    if (auto* content = contentOf (window.get()))
    {
        content->showFinishedView();
        content->showSuccessMessage();
    }
    if (mode == InstallMode::Update)
        launchProductAndQuit();
}

void InstallerApp::launchProductAndQuit()
{
    instanceMutex.reset();
    launchProcess (productExePath(), L"");
    startTimer (kQuitDelayMs);
}

void InstallerApp::timerCallback()
{
    stopTimer();
    quit();
}

void InstallerApp::quit()
{
    if (worker != nullptr)
        worker->stop();
    if (window != nullptr)
        window->destroyWindow();
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

void InstallerApp::shutdown()
{
    const std::wstring extractDir = InstallSettings::getExtractDir();
    if (! extractDir.empty())
        shellDeletePath (extractDir);

    worker.reset();
    window.reset();
    instanceMutex.reset();

    if (mode == InstallMode::Update)
        deleteAtRestart (ownExecutablePath());
}

std::wstring InstallerApp::getInstallPath() const
{
    return installPath;
}

void InstallerApp::setInstallPath (const std::wstring& path)
{
    installPath = path;
}

std::wstring InstallerApp::productExePath() const
{
    return installPath + kTwPathSeparator + L"tarnwick" + kExecutableSuffix;
}

void InstallerApp::setCloseButtonEnabled (bool enabled)
{
    if (window != nullptr)
        window->setCloseButtonEnabled (enabled);
}

//==============================================================================
void InstallerApp::tellListener (InstallReport report, uint32_t done, uint32_t total) const
{
    if (reportListener)
        reportListener (report, done, total);
}

void InstallerApp::notifyExtractionStarted()
{
    tellListener (InstallReport::ExtractionStarted);
    runOnMessageThread ([] {
        auto* controller = instance();
        controller->stage = InstallStage::Extracting;
        if (auto* content = contentOf (controller->window.get()))
            content->showExtractProgress (0, 0);
    });
}

void InstallerApp::notifyExtractionProgress (uint32_t done, uint32_t total)
{
    tellListener (InstallReport::ExtractionProgress, done, total);
    runOnMessageThread ([done, total] {
        if (auto* content = contentOf (instance()->window.get()))
            content->showExtractProgress (done, total);
    });
}

void InstallerApp::notifyExtractionFailed()
{
    tellListener (InstallReport::ExtractionFailed);
    runOnMessageThread ([] { instance()->failInstall (&MainContentComponent::showPackageDamagedMessage); });
}

void InstallerApp::notifyDeploymentStarted()
{
    tellListener (InstallReport::DeploymentStarted);
    runOnMessageThread ([] {
        auto* controller = instance();
        controller->stage = InstallStage::Deploying;
        if (auto* content = contentOf (controller->window.get()))
            content->showInstallProgress (0, 0);
    });
}

void InstallerApp::notifyDeploymentProgress (uint32_t done, uint32_t total)
{
    tellListener (InstallReport::DeploymentProgress, done, total);
    runOnMessageThread ([done, total] {
        if (auto* content = contentOf (instance()->window.get()))
            content->showInstallProgress (done, total);
    });
}

void InstallerApp::notifyDeploymentFailed()
{
    tellListener (InstallReport::DeploymentFailed);
    runOnMessageThread ([] { instance()->failInstall (&MainContentComponent::showCopyFailedMessage); });
}

void InstallerApp::failInstall (void (MainContentComponent::*showMessage)())
{
    stage = InstallStage::Failed;
    setCloseButtonEnabled (true);
    if (auto* content = contentOf (window.get()))
    {
        content->showErrorView();
        (content->*showMessage)();
    }
}

void InstallerApp::notifyDeploymentFinished()
{
    tellListener (InstallReport::DeploymentFinished);
    runOnMessageThread ([] { instance()->finishInstall(); });
}
