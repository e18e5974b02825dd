#pragma once

#include <cstdint>

// The reports of the install jobs, one per operation of IInstallReporter.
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

// What the install jobs report. The controller is the implementation in the installer (it turns each report into a view change on the message
// thread); tests, benchmarks and the fuzz target record the reports instead. The jobs call it on
// the install worker, so every operation must be safe to call from any thread.
class IInstallReporter
{
public:
    virtual void notifyExtractionStarted() = 0;
    // done of total entries handled, counted from zero (the last report is total - 1).
    virtual void notifyExtractionProgress (uint32_t done, uint32_t total) = 0;
    virtual void notifyExtractionFailed() = 0;
    virtual void notifyDeploymentStarted() = 0;
    // done of total files copied, counted from one.
    virtual void notifyDeploymentProgress (uint32_t done, uint32_t total) = 0;
    virtual void notifyDeploymentFailed() = 0;
    virtual void notifyDeploymentFinished() = 0;

protected:
    ~IInstallReporter() = default;
};
