#include "installer.h"

#include "commandline.h"
#include "deploymenttransaction.h"
#include "desktopuser.h"
#include "extraction.h"
#include "extractiondir.h"
#include "filesystem.h"
#include "finishing.h"
#include "finishinginputs.h"
#include "installdircheck.h"
#include "installsettings.h"
#include "installtree.h"
#include "messagebox.h"
#include "messagethread.h"
#include "productfacts.h"
#include "productprocess.h"
#include "registryrecords.h"
#include "sessionend.h"
#include "systeminfo.h"
#include "twlog.h"
#include "twnamedmutex.h"
#include "twpath.h"
#include "twthread.h"
#include "twversion.h"
#include "ui/interfacetexts.h"
#include "ui/maincontentcomponent.h"
#include "ui/mainwindow.h"

#include <atomic>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Atomic because the pointer is looked up from the worker's jobs as well as from the message
// thread.
std::atomic<InstallerApp*> processController { nullptr };

constexpr int kQuitDelayMs = 100;

// Null while no window exists, which is normal when an update starts unpacking ahead of it, so
// callers test the result.
MainContentComponent* contentOf (MainWindowHolder* holder)
{
    return holder != nullptr ? holder->getContent() : nullptr;
}

// The interactive product check asks through message boxes owned by the installer's window.
class ProductStopMessages : public IProductStopPrompts
{
public:
    explicit ProductStopMessages (void* parentWindow) : parentWindow_ (parentWindow) {}

    void warnThirtyTwoBitSystem() override { showWarningMessage (parentWindow_, product::kDisplayName, texts::kThirtyTwoBitSystem); }
    bool askRetryWhileProductRuns() override { return askRetryOrCancel (parentWindow_, product::kDisplayName, texts::stillRunningMessage().c_str()); }

private:
    void* const parentWindow_;
};
} // namespace

InstallerApp::InstallerApp()
{
    processController = this;
    // Set at construction because start() reads these names back from InstallSettings to choose
    // the install folder and to find earlier extraction folders.
    InstallSettings::setNames (product::kCompanyWord, product::kProductWord, product::kDisplayName);
    InstallSettings::setVersion (parseVersion (product::kProductVersion));
}

InstallerApp::~InstallerApp()
{
    stopTimer();
    // The worker goes before the window, and both go before the members its job reaches through
    // this object.
    worker_.reset();
    window_.reset();
}

InstallerApp* InstallerApp::instance()
{
    return processController;
}

void InstallerApp::setInstanceMutex (std::unique_ptr<TwNamedMutex> mutex)
{
    instanceMutex_ = std::move (mutex);
}

void InstallerApp::parseCommandLine (const std::vector<std::wstring>& arguments)
{
    options_ = parseCommandOptions (arguments, kSwitchStyle);
    mode_ = options_.kind == RunKind::Update ? InstallMode::Update : InstallMode::Interactive;
}

bool InstallerApp::_isSilentRun() const
{
    return options_.kind == RunKind::Silent || options_.kind == RunKind::SilentWithProgress;
}

void InstallerApp::prepare()
{
    _presetAutostart();
    start();
}

void InstallerApp::_presetAutostart()
{
    InstallSettings::setAutostart (options_.autostart.value_or (autostartAtStart (mode_ == InstallMode::Update, InstallSettings::getAutostart())));
}

void InstallerApp::start()
{
    worker_ = std::make_unique<TwThread>();
    _readRegisteredState();
    _resolveInstallPath();

    // What a killed run left is undone on the worker, never on the message thread: the window
    // shows at once, however long the earlier files take to come back. An update starts its job
    // before the window is built (building and showing it takes a processor the job leaves idle
    // at first); its reports wait for the message thread, which takes them once the window stands.
    const bool updating = mode_ == InstallMode::Update || _isSilentRun();
    if (_isSilentRun() && ! options_.installDir.empty() && ! _takeChosenDirectory())
    {
        _endSilentRun (RunOutcome::Failed);
        return;
    }
    if (updating)
        startUpdateInstall (true);
    else if (worker_->start())
        worker_->postTask ([this, folder = installPath_] { _recoverEarlierRuns (folder); });
    const bool failedBeforeTheWindow = stage_ == InstallStage::Failed;
    // Silent: no window at all; a failed start has ended the run already.
    if (options_.kind == RunKind::Silent || (_isSilentRun() && failedBeforeTheWindow))
        return;

    window_ = std::make_unique<MainWindowHolder>();
    stage_ = InstallStage::Ready;
    window_->showAndActivate();

    if (failedBeforeTheWindow)
    {
        _failInstall (&MainContentComponent::showCopyFailedMessage);
        return;
    }
    if (! updating)
    {
        window_->getContent()->showWelcomeView();
        return;
    }
    _setCloseButtonEnabled (false);
    window_->getContent()->showInstallingView();
    if (installing_)
        _setInstalling (true); // now with the window the session's end is asked to wait by
}

void InstallerApp::_readRegisteredState()
{
    const RecordedInstallation recorded = readRecordedInstallation();
    lastVersion_ = recorded.lastVersion;
    currentVersion_ = recorded.currentVersion;
    registeredInstallPath_ = recorded.installPath;
    InstallSettings::setRegisteredInstallPath (registeredInstallPath_);
}

void InstallerApp::_resolveInstallPath()
{
    installPath_ = chooseInstallDir (InstallSettings::getRegisteredInstallPath(), InstallSettings::getCompanyName(),
                                     InstallSettings::getProductName());
}

void InstallerApp::_recoverEarlierRuns (const std::wstring& installFolder)
{
    // This process holds the installer's instance mutex: no other run uses these any more. What a
    // killed run left in the install folder is undone before anything else happens on the worker,
    // so that the earlier product is whole again even if this run installs nothing; the deployment
    // tries again what cannot be undone now (a file the product still runs from).
    removeEarlierExtractDirs (InstallSettings::getProductName());
    recoverInstallFolder (installFolder);
}

void InstallerApp::startInstall (void* parentWindow)
{
    ProductStopMessages messages (parentWindow);
    if (! confirmProductStopped (messages))
        return;

    _setCloseButtonEnabled (false);
    if (auto* content = contentOf (window_.get()))
        content->showInstallingView();
    startUpdateInstall (false);
}

void InstallerApp::startUpdateInstall (bool unattended)
{
    makeInstallFolder (installPath_);
    if (worker_ == nullptr)
        return;
    _setInstalling (true);
    TwThread* const thread = worker_.get();
    // Unattended, the product is asked to exit first, so that the files it runs from can be put
    // back and replaced; one that keeps running leaves the choice to the user, as a product that
    // runs when the install button is pressed does. With the window, both happened already.
    const auto job = [thread, this, unattended, folder = installPath_] {
        if (unattended)
        {
            const bool stopped = tryStopProductSilently();
            _recoverEarlierRuns (folder);
            if (! stopped)
            {
                runOnMessageThread ([] { instance()->_offerInstallWhileProductRuns(); });
                return;
            }
        }
        extractionJob (*thread, folder, *this);
    };
    // Without its worker nothing would ever end the install: it fails as a failed copy does, and
    // the window may be closed again.
    if (! worker_->start() || ! worker_->postTask (job))
    {
        TWLOG (product::kLogModule) << L"the install worker did not start";
        _failInstall (&MainContentComponent::showCopyFailedMessage);
    }
}

bool InstallerApp::_takeChosenDirectory()
{
    std::wstring accepted;
    switch (checkInstallDir (options_.installDir, InstallSettings::getCompanyName(), InstallSettings::getProductName(), accepted))
    {
        case InstallDirCheck::Accepted: installPath_ = accepted; return true;
        case InstallDirCheck::NoSpace:
            TWLOG (product::kLogModule) << L"directory refused, less than " << static_cast<uint32_t> (kRequiredFreeMegabytes) << L" MiB free: "
                                        << options_.installDir;
            return false;
        case InstallDirCheck::Invalid: break;
    }
    TWLOG (product::kLogModule) << L"directory refused, not usable: " << options_.installDir;
    return false;
}

void InstallerApp::_endSilentRun (RunOutcome outcome)
{
    const int code = exitCodeOf (outcome);
    TWLOG (product::kLogModule) << L"silent run ended, exit code " << static_cast<int32_t> (code);
    _setInstalling (false);
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->setApplicationReturnValue (code);
    // Ended from the message loop: the run may be ending while the controller is still starting.
    runOnMessageThread ([] { instance()->quit(); });
}

void InstallerApp::_offerInstallWhileProductRuns()
{
    if (_isSilentRun())
    {
        TWLOG (product::kLogModule) << L"the product runs and did not exit when asked: nothing installed";
        _endSilentRun (RunOutcome::ProductRunning);
        return;
    }
    _setInstalling (false);
    stage_ = InstallStage::Ready;
    _setCloseButtonEnabled (true);
    if (auto* content = contentOf (window_.get()))
        content->showWelcomeView();
}

FinishingInputs InstallerApp::_finishingInputs() const
{
    FinishingInputs inputs;
    inputs.installPath = installPath_;
    inputs.version = versionToString (InstallSettings::getVersion());
    inputs.companyName = InstallSettings::getCompanyName();
    inputs.displayName = InstallSettings::getDisplayName();
    inputs.registeredInstallPath = registeredInstallPath_;
    inputs.lastVersion = lastVersion_;
    inputs.currentVersion = currentVersion_;
    inputs.desktopLink = options_.desktopLink;
    return inputs;
}

void InstallerApp::_finishInstall()
{
    finishInstallation (_finishingInputs(), InstallSettings::getAutostart());
    _setInstalling (false);
    if (_isSilentRun())
    {
        // As the desktop's user: the installer may run elevated, the product must not.
        if (options_.launch)
            startAsDesktopUser (productExePath());
        const bool restart = deploymentLeftFilesForRestart();
        if (restart)
            TWLOG (product::kLogModule) << L"a file in use is left to be deleted at the next restart";
        _endSilentRun (restart ? RunOutcome::RestartNeeded : RunOutcome::Success);
        return;
    }

    stage_ = InstallStage::Succeeded;
    _setCloseButtonEnabled (true);
    if (auto* content = contentOf (window_.get()))
    {
        content->showFinishedView();
        content->showSuccessMessage();
    }
    if (mode_ == InstallMode::Update)
        launchProductAndQuit();
}

void InstallerApp::launchProductAndQuit()
{
    // Given up before the product is launched rather than at shutdown, where the second reset then
    // does nothing.
    instanceMutex_.reset();
    // As the desktop's user: the installer may run elevated, the product must not.
    startAsDesktopUser (productExePath());
    // Quitting is left to the timer, so the report handler that led here returns first.
    startTimer (kQuitDelayMs);
}

void InstallerApp::timerCallback()
{
    // A JUCE timer repeats until stopped; without this, quit() could run again.
    stopTimer();
    quit();
}

// Stops the worker and closes the native window, but keeps both objects; shutdown() frees them.
void InstallerApp::quit()
{
    if (worker_ != nullptr)
        worker_->stop();
    if (window_ != nullptr)
        window_->destroyWindow();
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

void InstallerApp::shutdown()
{
    // The worker may be writing into the extraction folder: it ends first.
    worker_.reset();
    // Empty if no job got as far as making its folder, in which case there is nothing to remove.
    const std::wstring extractDir = InstallSettings::getExtractDir();
    if (! extractDir.empty())
        removeExtractDir (extractDir);

    window_.reset();
    instanceMutex_.reset();

    // Only an update removes its module file; an interactive run leaves it in place.
    if (mode_ == InstallMode::Update)
        deleteAtRestart (moduleFilePath());
}

std::wstring InstallerApp::getInstallPath() const
{
    return installPath_;
}

// Must come before the install starts: the install folder, the finishing steps and the product's
// launch path are all taken from this value.
void InstallerApp::setInstallPath (const std::wstring& path)
{
    installPath_ = path;
}

std::wstring InstallerApp::productExePath() const
{
    return productExecutablePath (installPath_);
}

void InstallerApp::_setInstalling (bool installing)
{
    installing_ = installing;
    auto* peer = window_ != nullptr && window_->getWindow() != nullptr ? window_->getWindow()->getPeer() : nullptr;
    void* const nativeWindow = peer != nullptr ? peer->getNativeHandle() : nullptr;
    if (installing)
        askSessionToWait (nativeWindow, texts::kInstalling);
    else
        letSessionEnd (nativeWindow);
}

void InstallerApp::_setCloseButtonEnabled (bool enabled)
{
    if (window_ != nullptr)
        window_->setCloseButtonEnabled (enabled);
}

//==============================================================================
// Every report is seen by the listener on the job's thread, then handled on the message thread by
// the process's controller.
void InstallerApp::notifyExtractionStarted()
{
    _report (InstallReport::ExtractionStarted);
}
void InstallerApp::notifyExtractionProgress (uint32_t done, uint32_t total)
{
    _report (InstallReport::ExtractionProgress, done, total);
}
void InstallerApp::notifyExtractionFailed()
{
    _report (InstallReport::ExtractionFailed);
}
void InstallerApp::notifyDeploymentStarted()
{
    _report (InstallReport::DeploymentStarted);
}
void InstallerApp::notifyDeploymentProgress (uint32_t done, uint32_t total)
{
    _report (InstallReport::DeploymentProgress, done, total);
}
void InstallerApp::notifyDeploymentFailed()
{
    _report (InstallReport::DeploymentFailed);
}
void InstallerApp::notifyDeploymentFinished()
{
    _report (InstallReport::DeploymentFinished);
}

void InstallerApp::_report (InstallReport report, uint32_t done, uint32_t total)
{
    if (reportListener_)
        reportListener_ (report, done, total);
    runOnMessageThread ([report, done, total] { instance()->_react (report, done, total); });
}

void InstallerApp::_react (InstallReport report, uint32_t done, uint32_t total)
{
    MainContentComponent* const content = contentOf (window_.get());
    switch (report)
    {
        case InstallReport::ExtractionStarted:
            stage_ = InstallStage::Extracting;
            if (content != nullptr)
                content->showExtractProgress (0, 0);
            break;
        case InstallReport::ExtractionProgress:
            if (content != nullptr)
                content->showExtractProgress (done, total);
            break;
        case InstallReport::ExtractionFailed: _failInstall (&MainContentComponent::showPackageDamagedMessage); break;
        case InstallReport::DeploymentStarted:
            stage_ = InstallStage::Deploying;
            if (content != nullptr)
                content->showInstallProgress (0, 0);
            break;
        case InstallReport::DeploymentProgress:
            if (content != nullptr)
                content->showInstallProgress (done, total);
            break;
        case InstallReport::DeploymentFailed: _failInstall (&MainContentComponent::showCopyFailedMessage); break;
        case InstallReport::DeploymentFinished: _finishInstall(); break;
    }
}

void InstallerApp::_failInstall (void (MainContentComponent::*showMessage)())
{
    _setInstalling (false);
    stage_ = InstallStage::Failed;
    if (_isSilentRun())
    {
        TWLOG (product::kLogModule) << L"the install failed: "
                                    << (showMessage == &MainContentComponent::showPackageDamagedMessage ? L"the package is damaged"
                                                                                                        : L"the files could not be copied");
        _endSilentRun (RunOutcome::Failed);
        return;
    }
    _setCloseButtonEnabled (true);
    if (auto* content = contentOf (window_.get()))
    {
        content->showErrorView();
        (content->*showMessage)();
    }
}
