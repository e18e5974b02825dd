// The installer's two install jobs, run alone for the benchmarks, with the same code, reports and
// failures as in the installer (the reports are only checked for a failure):
//   installer_bench extract <archive.7z> <empty folder>   the payload mapped read-only and read in
//                                                         place, as the installer reads its own
//                                                         from its image, unpacked into the folder
//   installer_bench deploy <unpacked folder> <install folder>   prints the job's seconds
// Exit code 0 on success, 1 on failure, 2 on bad arguments.
#include "deployment.h"
#include "extraction.h"
#include "installreporter.h"
#include "mappedfile.h"
#include "twstring.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
// Notes a failure report; everything else goes nowhere, as in a windowless run.
class FailureWatch : public IInstallReporter
{
public:
    void notifyExtractionStarted() override {}
    void notifyExtractionProgress (uint32_t, uint32_t) override {}
    void notifyExtractionFailed() override { failed = true; }
    void notifyDeploymentStarted() override {}
    void notifyDeploymentProgress (uint32_t, uint32_t) override {}
    void notifyDeploymentFailed() override { failed = true; }
    void notifyDeploymentFinished() override {}

    std::atomic<bool> failed { false };
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string job = argv[1];
    FailureWatch reporter;

    if (job == "extract")
    {
        const std::unique_ptr<MappedFile> payload = MappedFile::open (utf8ToWide (argv[2]));
        if (payload == nullptr)
            return 1;
        return extractPayload (payload->data(), payload->size(), utf8ToWide (argv[3]), reporter, true) ? 0 : 1;
    }
    if (job == "deploy")
    {
        // The installer deploys from within its running process: the job's own time is printed.
        const auto start = std::chrono::steady_clock::now();
        deployFiles (utf8ToWide (argv[2]), utf8ToWide (argv[3]), reporter);
        std::printf ("%.6f\n", std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        return reporter.failed ? 1 : 0;
    }
    return 2;
}
