#pragma once

#include "commandoptions.h"
#include "installreporter.h"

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
struct FinishingInputs;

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

// The install controller: reads what an earlier installation recorded, chooses the install
// directory, owns the main window and the install worker, runs the interactive or the unattended
// update flow, turns the jobs' reports into view changes on the message thread, runs the finishing
// steps and ends the application. One per process, reachable through instance(); it is the
// reporter the install jobs are given.
class InstallerApp : private juce::Timer, public IInstallReporter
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
    // Presets the autostart option, then shows the window and starts the chosen flow.
    void prepare();
    void shutdown();

    // Called by the interface, on the message thread.
    void startInstall (void* parentWindow);
    void launchProductAndQuit();
    void quit();
    std::wstring getInstallPath() const;
    void setInstallPath (const std::wstring& path);
    std::wstring productExePath() const;

    // Reports of the install jobs; any thread. Each posts its work to the message thread.
    void notifyExtractionStarted() override;
    void notifyExtractionProgress (uint32_t done, uint32_t total) override;
    void notifyExtractionFailed() override;
    void notifyDeploymentStarted() override;
    void notifyDeploymentProgress (uint32_t done, uint32_t total) override;
    void notifyDeploymentFailed() override;
    void notifyDeploymentFinished() override;

    // Sees every report on the thread that makes it, before it is posted (for diagnostics and
    // tests). Set it before an install starts.
    using ReportListener = std::function<void (InstallReport report, uint32_t done, uint32_t total)>;
    void setReportListener (ReportListener listener) { reportListener_ = std::move (listener); }

    // True from the start of an install until its result is shown: files are being written.
    bool isInstalling() const { return installing_; }
    InstallMode getMode() const { return mode_; }
    InstallStage getStage() const { return stage_; }
    MainWindowHolder* getWindowHolder() const { return window_.get(); }
    const std::wstring& getLastVersion() const { return lastVersion_; }
    const std::wstring& getCurrentVersion() const { return currentVersion_; }
    const std::wstring& getRegisteredInstallPath() const { return registeredInstallPath_; }

private:
    void start();
    void _presetAutostart();
    void _readRegisteredState();
    void _resolveInstallPath();
    // On the worker, given the install folder as it was when posted: the message thread may
    // choose another meanwhile.
    void _recoverEarlierRuns (const std::wstring& installFolder);
    // Posts the install's job to the worker: unattended, after asking the product to exit and
    // undoing what a killed run left.
    void startUpdateInstall (bool unattended);
    // An unattended update whose product keeps running: the welcome view, the choice the user's
    // (a silent run ends with its exit code instead).
    void _offerInstallWhileProductRuns();
    // A silent run asked by a deployment tool: no window (or the progress alone), no question,
    // the outcome in the exit code.
    bool _isSilentRun() const;
    // Takes the folder the command line chose, completed and checked as the options panel does;
    // false (logged) if it is refused.
    bool _takeChosenDirectory();
    // Ends a silent run with the outcome's exit code.
    void _endSilentRun (RunOutcome outcome);
    void _finishInstall();
    FinishingInputs _finishingInputs() const;
    void _setCloseButtonEnabled (bool enabled);
    // Marks the install as running or ended; while it runs the session is asked to wait.
    void _setInstalling (bool installing);
    // Failed stage, close button enabled, error view with the given message.
    void _failInstall (void (MainContentComponent::*showMessage)());
    void timerCallback() override;
    // A job's report: to the listener at once, then _react() on the message thread.
    void _report (InstallReport report, uint32_t done = 0, uint32_t total = 0);
    void _react (InstallReport report, uint32_t done, uint32_t total);

    std::wstring installPath_;
    std::unique_ptr<TwNamedMutex> instanceMutex_;
    InstallMode mode_ = InstallMode::Interactive;
    CommandOptions options_;
    std::unique_ptr<MainWindowHolder> window_;
    std::unique_ptr<TwThread> worker_;
    InstallStage stage_ = InstallStage::Created;
    bool installing_ = false;
    std::wstring lastVersion_;
    std::wstring currentVersion_;
    std::wstring registeredInstallPath_;
    ReportListener reportListener_;
};
