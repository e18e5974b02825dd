#include "installer.h"

#include "extraction.h"
#include "installsettings.h"
#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"
#include "twthread.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using testsupport::join;
using testsupport::TempDir;

namespace
{
struct Recorded
{
    InstallReport report;
    uint32_t done;
    uint32_t total;
};

// Runs the extraction job (which queues the deployment job) on a worker, as the controller does,
// and waits for the last report.
std::vector<Recorded> runInstallJobs (InstallerApp& controller)
{
    std::mutex mutex;
    std::vector<Recorded> reports;
    std::atomic<bool> ended { false };
    controller.setReportListener ([&] (InstallReport report, uint32_t done, uint32_t total) {
        std::lock_guard<std::mutex> guard (mutex);
        reports.push_back ({ report, done, total });
        if (report == InstallReport::ExtractionFailed || report == InstallReport::DeploymentFailed || report == InstallReport::DeploymentFinished)
            ended = true;
    });

    TwThread worker;
    worker.start();
    worker.postTask ([&worker] { extractionJob (worker); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! ended && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    worker.stop();
    controller.setReportListener (nullptr);
    return reports;
}
} // namespace

TEST (InstallerApp, TheJobsUnpackAndPlaceThePayloadReportingEachStep)
{
    InstallerApp controller;
    TempDir target;
    controller.setInstallPath (target.path());

    const auto reports = runInstallJobs (controller);
    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.front().report, InstallReport::ExtractionStarted);
    EXPECT_EQ (reports.back().report, InstallReport::DeploymentFinished);

    // Extraction: (0, 12) .. (11, 12); deployment: (1, 7) .. (7, 7), in that order.
    std::vector<std::pair<uint32_t, uint32_t>> extraction, deployment;
    size_t deploymentStart = 0;
    for (size_t i = 0; i < reports.size(); ++i)
    {
        if (reports[i].report == InstallReport::ExtractionProgress)
            extraction.emplace_back (reports[i].done, reports[i].total);
        if (reports[i].report == InstallReport::DeploymentProgress)
            deployment.emplace_back (reports[i].done, reports[i].total);
        if (reports[i].report == InstallReport::DeploymentStarted)
            deploymentStart = i;
    }
    ASSERT_EQ (extraction.size(), 12u);
    ASSERT_EQ (deployment.size(), 7u);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ (extraction[i], std::make_pair (i, 12u));
    for (uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ (deployment[i], std::make_pair (i + 1, 7u));
    EXPECT_EQ (deploymentStart, 13u) << "deployment starts after the last extraction report";

    EXPECT_EQ (testsupport::readFile (join (target.path(), L"tarnwick.exe")),
               testsupport::readFile (join (join (join (testsupport::programFolder(), L"fixtures"), L"tree"), L"tarnwick.exe")));
    const std::wstring extractDir = InstallSettings::getExtractDir();
    EXPECT_TRUE (pathExists (join (extractDir, L"tarnwick.exe"))) << "the extraction directory is kept until shutdown";

    controller.shutdown();
    EXPECT_FALSE (pathExists (extractDir));
}

TEST (InstallerApp, OnlyAnExactUpdateAsFirstArgumentSelectsUpdateMode)
{
    InstallerApp controller;
    const struct { std::vector<std::wstring> arguments; InstallMode mode; } cases[] = {
        { { L"installer.exe" }, InstallMode::Interactive },
        { { L"installer.exe", L"update" }, InstallMode::Update },
        { { L"installer.exe", L"Update" }, InstallMode::Interactive },
        { { L"installer.exe", L"update " }, InstallMode::Interactive },
        { { L"installer.exe", L"x", L"update" }, InstallMode::Interactive },
        { { L"installer.exe", L"update", L"more" }, InstallMode::Update },
        { {}, InstallMode::Interactive },
    };
    for (const auto& c : cases)
    {
        controller.parseCommandLine (c.arguments);
        EXPECT_EQ (controller.getMode(), c.mode) << c.arguments.size();
    }
}

TEST (InstallerApp, PublishesItselfAndTheProductNames)
{
    InstallerApp controller;
    EXPECT_EQ (InstallerApp::instance(), &controller);
    EXPECT_EQ (InstallSettings::getCompanyName(), L"Brannock");
    EXPECT_EQ (InstallSettings::getProductName(), L"Tarnwick");
    EXPECT_EQ (InstallSettings::getDisplayName(), L"Varnholt");
    EXPECT_EQ (InstallSettings::getVersion(), (TwVersion { 1, 7, 4 }));
    EXPECT_EQ (controller.getStage(), InstallStage::Created);
    controller.setInstallPath (join (L"base", L"Tarnwick"));
    EXPECT_EQ (controller.productExePath(), join (join (L"base", L"Tarnwick"), L"tarnwick") + testsupport::executableSuffix());
}

TEST (InstallerApp, RecordedVersionsThatAreNotThreeNumbersCountAsNone)
{
    const struct { const wchar_t* recorded; const wchar_t* version; } cases[] = {
        { L"1.7.4", L"1.7.4" }, { L"1..7.4", L"1.7.4" }, { L"", L"0.0.0" }, { L"1.7", L"0.0.0" },
        { L"1.7.4.2", L"0.0.0" }, { L"a.b.c", L"0.0.0" }, { L"1.7.99999999999", L"0.0.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (normalisedVersion (c.recorded), c.version) << toUtf8 (c.recorded);
}
