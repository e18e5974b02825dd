#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MainContentComponent;
class MainWindowHolder;
class TwNamedMutex;
class TwThread;

enum class InstallMode : int32_t
{
    Interactive = 0,
    Update = 1, // started by the product's updater with "update"
};

enum class InstallStage : int32_t
{
    Created = 0,
    Ready = 1,
    Extracting = 2,
    Deploying = 3,
    Succeeded = 4,
    Failed = 5,
};

// A recorded version as three numbers joined by "."; anything that is not three numbers (a missing
// value included) counts as no version, "0.0.0".
std::wstring normalisedVersion (const std::wstring& recorded);

// The reports of the install jobs, as the controller receives them.
enum class InstallReport
{
    ExtractionStarted,
    ExtractionProgress,
    ExtractionFailed,
    DeploymentStarted,
    DeploymentProgress,
    DeploymentFailed,
    DeploymentFinished,
};

// The install controller: reads what an earlier installation recorded, chooses the install
// directory, owns the main window and the install worker, runs the interactive or the unattended
// update flow, turns the jobs' reports into view changes on the message thread, runs the finishing
// steps and ends the application. One per process, reachable through instance().
class InstallerApp : private juce::Timer
{
public:
    InstallerApp();
    ~InstallerApp() override;

    InstallerApp (const InstallerApp&) = delete;
    InstallerApp& operator= (const InstallerApp&) = delete;

    // The process's controller (set by the constructor, never cleared); any thread.
    static InstallerApp* instance();

    // Called by the application shell, on the message thread.
    void setInstanceMutex (std::unique_ptr<TwNamedMutex> mutex);
    void parseCommandLine (const std::vector<std::wstring>& arguments);
    void prepare();
    void shutdown();

    // Called by the interface, on the message thread.
    void startInstall (void* parentWindow);
    void launchProductAndQuit();
    void quit();
    std::wstring getInstallPath() const; // also read by the deployment job on the worker
    void setInstallPath (const std::wstring& path);
    std::wstring productExePath() const;

    // Reports of the install jobs; any thread. Each posts its work to the message thread.
    void notifyExtractionStarted();
    void notifyExtractionProgress (uint32_t done, uint32_t total);
    void notifyExtractionFailed();
    void notifyDeploymentStarted();
    void notifyDeploymentProgress (uint32_t done, uint32_t total);
    void notifyDeploymentFailed();
    void notifyDeploymentFinished();

    // Sees every report on the thread that makes it, before it is posted (for diagnostics and
    // tests). Set it before an install starts.
    using ReportListener = std::function<void (InstallReport report, uint32_t done, uint32_t total)>;
    void setReportListener (ReportListener listener) { reportListener = std::move (listener); }

    InstallMode getMode() const { return mode; }
    InstallStage getStage() const { return stage; }
    MainWindowHolder* getWindowHolder() const { return window.get(); }
    const std::wstring& getLastVersion() const { return lastVersion; }
    const std::wstring& getCurrentVersion() const { return currentVersion; }
    const std::wstring& getRegisteredInstallPath() const { return registeredInstallPath; }

    // The start-up reads and the finishing steps, each run on the message thread by prepare(),
    // start() and the end of a successful deployment; the interface never calls them. Each
    // finishing step deals with its own failures.
    void presetAutostart();
    void readRegisteredState();
    void resolveInstallPath();
    void finishInstall();
    void refreshTaskbarPin();
    void retireLastVersion();
    void cleanBrowserCache();
    void removeLegacyShortcuts (const std::wstring& productWord);
    void writeInstallRecords();
    void createDesktopShortcut();
    void createStartMenuShortcut();
    void writeAutostartEntry();

private:
    void start();
    void startUpdateInstall();
    void setCloseButtonEnabled (bool enabled);
    // Failed stage, close button enabled, error view with the given message.
    void failInstall (void (MainContentComponent::*showMessage)());
    void timerCallback() override;
    void tellListener (InstallReport report, uint32_t done = 0, uint32_t total = 0) const;

    std::wstring installPath;
    std::unique_ptr<TwNamedMutex> instanceMutex;
    InstallMode mode = InstallMode::Interactive;
    std::unique_ptr<MainWindowHolder> window;
    std::unique_ptr<TwThread> worker;
    InstallStage stage = InstallStage::Created;
    std::wstring lastVersion;
    std::wstring currentVersion;
    std::wstring registeredInstallPath;
    ReportListener reportListener;
};
