// The installer's two install jobs, run alone for the benchmarks, with the same code, reports and
// failures as in the installer (the reports go to a controller without a window):
//   installer_bench extract <archive.7z> <empty folder>   the payload copied into one heap buffer,
//                                                         then unpacked into the folder
//   installer_bench deploy <unpacked folder> <install folder>   prints the job's seconds
// Exit code 0 on success, 1 on failure, 2 on bad arguments.
#include "deployment.h"
#include "extraction.h"
#include "installer.h"
#include "twstring.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::wstring wide (const char* text)
{
    return utf8ToWide (text);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string job = argv[1];
    InstallerApp controller;

    if (job == "extract")
    {
        std::ifstream in (argv[2], std::ios::binary | std::ios::ate);
        if (! in)
            return 1;
        std::vector<uint8_t> payload (static_cast<size_t> (in.tellg()));
        in.seekg (0);
        if (! in.read (reinterpret_cast<char*> (payload.data()), static_cast<std::streamsize> (payload.size())))
            return 1;
        return extractPayload (payload.data(), payload.size(), wide (argv[3])) ? 0 : 1;
    }
    if (job == "deploy")
    {
        bool failed = false;
        controller.setReportListener ([&failed] (InstallReport report, uint32_t, uint32_t) {
            failed = failed || report == InstallReport::DeploymentFailed;
        });
        controller.setInstallPath (wide (argv[3]));
        // The installer deploys from within its running process: the job's own time is printed.
        const auto start = std::chrono::steady_clock::now();
        deployFiles (wide (argv[2]), wide (argv[3]));
        std::printf ("%.6f\n", std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        return failed ? 1 : 0;
    }
    return 2;
}
