#include "recordingreporter.h"

#include "extraction.h"
#include "twthread.h"

#include <algorithm>
#include <chrono>

namespace testsupport
{
bool endsRun (Report report)
{
    return report == Report::ExtractionFailed || report == Report::DeploymentFailed || report == Report::DeploymentFinished;
}

RecordingReporter::RecordingReporter (Hook hook) : hook_ (std::move (hook)) {}

void RecordingReporter::_record (Report report, uint32_t done, uint32_t total)
{
    if (hook_)
        hook_ (report, done, total);
    {
        std::lock_guard<std::mutex> guard (mutex_);
        reports_.push_back ({ report, done, total });
    }
    if (endsRun (report))
        ended_.notify_all();
}

std::vector<Recorded> RecordingReporter::reports() const
{
    std::lock_guard<std::mutex> guard (mutex_);
    return reports_;
}

std::vector<Report> RecordingReporter::kinds() const
{
    std::vector<Report> kinds;
    for (const Recorded& recorded : reports())
        kinds.push_back (recorded.report);
    return kinds;
}

bool RecordingReporter::contains (Report report) const
{
    const auto all = kinds();
    return std::find (all.begin(), all.end(), report) != all.end();
}

bool RecordingReporter::waitForEnd (int timeoutSeconds)
{
    std::unique_lock<std::mutex> guard (mutex_);
    return ended_.wait_for (guard, std::chrono::seconds (timeoutSeconds),
                            [this] { return std::any_of (reports_.begin(), reports_.end(), [] (const Recorded& r) { return endsRun (r.report); }); });
}

std::vector<Recorded> runInstallJobs (const std::wstring& installDir, RecordingReporter& reporter, int timeoutSeconds)
{
    TwThread worker;
    worker.start();
    worker.postTask ([&worker, &installDir, &reporter] { extractionJob (worker, installDir, reporter); });
    reporter.waitForEnd (timeoutSeconds);
    worker.stop();
    return reporter.reports();
}
} // namespace testsupport
