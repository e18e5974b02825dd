#pragma once

#include "installreporter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class TwThread;

namespace testsupport
{
using Report = InstallReport;

struct Recorded
{
    Report report;
    uint32_t done;
    uint32_t total;
    bool operator== (const Recorded& other) const { return report == other.report && done == other.done && total == other.total; }
};

// ExtractionFailed, DeploymentFailed or DeploymentFinished: nothing follows these.
bool endsRun (Report report);

// Stands in for the controller: records every report (any thread). A hook, if set, sees each report on the job's thread before it is recorded, so that a
// test can act at that moment.
class RecordingReporter : public IInstallReporter
{
public:
    using Hook = std::function<void (Report report, uint32_t done, uint32_t total)>;

    explicit RecordingReporter (Hook hook = nullptr);

    void notifyExtractionStarted() override { _record (Report::ExtractionStarted); }
    void notifyExtractionProgress (uint32_t done, uint32_t total) override { _record (Report::ExtractionProgress, done, total); }
    void notifyExtractionFailed() override { _record (Report::ExtractionFailed); }
    void notifyDeploymentStarted() override { _record (Report::DeploymentStarted); }
    void notifyDeploymentProgress (uint32_t done, uint32_t total) override { _record (Report::DeploymentProgress, done, total); }
    void notifyDeploymentFailed() override { _record (Report::DeploymentFailed); }
    void notifyDeploymentFinished() override { _record (Report::DeploymentFinished); }

    std::vector<Recorded> reports() const;
    // Only the kinds, in order.
    std::vector<Report> kinds() const;
    bool contains (Report report) const;

    // Waits until a report that ends the run has come; false if none came in time.
    bool waitForEnd (int timeoutSeconds);

private:
    void _record (Report report, uint32_t done = 0, uint32_t total = 0);

    const Hook hook_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<Recorded> reports_;
};

// Runs the extraction job (which queues the deployment job into installDir) on a worker as the
// controller does, and waits for the report that ends the run (at most timeoutSeconds); then stops
// the worker.
std::vector<Recorded> runInstallJobs (const std::wstring& installDir, RecordingReporter& reporter, int timeoutSeconds = 120);
} // namespace testsupport
