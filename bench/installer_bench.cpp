// The installer's two install jobs, run alone for the benchmarks, with the same code, reports and
// failures as in the installer (the reports are only checked for a failure):
//   installer_bench extract <archive.7z> <empty folder>   the payload copied into one heap buffer
//                                                         as the installer copies its own, then
//                                                         unpacked into the folder
//   installer_bench deploy <unpacked folder> <install folder>   prints the job's seconds
// Exit code 0 on success, 1 on failure, 2 on bad arguments.
#include "deployment.h"
#include "extraction.h"
#include "installreporter.h"
#include "memoryregion.h"
#include "twstring.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <string>

namespace
{
// Notes a failure report; everything else goes nowhere, as in a windowless run.
class FailureWatch : public IInstallReporter
{
public:
    explicit FailureWatch (std::wstring installPath) : installPath_ (std::move (installPath)) {}

    void notifyExtractionStarted() override {}
    void notifyExtractionProgress (uint32_t, uint32_t) override {}
    void notifyExtractionFailed() override { failed = true; }
    void notifyDeploymentStarted() override {}
    void notifyDeploymentProgress (uint32_t, uint32_t) override {}
    void notifyDeploymentFailed() override { failed = true; }
    void notifyDeploymentFinished() override {}
    std::wstring getInstallPath() const override { return installPath_; }

    std::atomic<bool> failed { false };

private:
    std::wstring installPath_;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string job = argv[1];
    FailureWatch reporter (utf8ToWide (argv[3]));

    if (job == "extract")
    {
        std::ifstream in (argv[2], std::ios::binary | std::ios::ate);
        if (! in)
            return 1;
        const size_t size = static_cast<size_t> (in.tellg());
        const std::unique_ptr<uint8_t[]> payload (new (std::nothrow) uint8_t[size > 0 ? size : 1]);
        if (! payload)
            return 1;
        adviseHugePages (payload.get(), size);
        in.seekg (0);
        if (! in.read (reinterpret_cast<char*> (payload.get()), static_cast<std::streamsize> (size)))
            return 1;
        return extractPayload (payload.get(), size, utf8ToWide (argv[3]), reporter) ? 0 : 1;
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
