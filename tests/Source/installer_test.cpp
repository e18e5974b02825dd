#include "installer.h"

#include "extraction.h"
#include "extractiondir.h"
#include "installsettings.h"
#include "recordingreporter.h"
#include "registryrecords.h"
#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

using testsupport::join;
using testsupport::Report;
using testsupport::TempDir;

TEST (InstallJobs, TheJobsUnpackAndPlaceThePayloadReportingEachStep)
{
    // A temporary folder of its own, where the extraction folder goes.
    TempDir temporary;
    testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
    TempDir target;
    testsupport::RecordingReporter reporter;

    const auto reports = testsupport::runInstallJobs (target.path(), reporter, 60);
    ASSERT_FALSE (reports.empty());
    EXPECT_EQ (reports.front().report, Report::ExtractionStarted);
    EXPECT_EQ (reports.back().report, Report::DeploymentFinished);

    // Extraction: (0, 12) .. (11, 12); deployment: (1, 7) .. (7, 7), in that order.
    std::vector<std::pair<uint32_t, uint32_t>> extraction, deployment;
    size_t deploymentStart = 0;
    for (size_t i = 0; i < reports.size(); ++i)
    {
        if (reports[i].report == Report::ExtractionProgress)
            extraction.emplace_back (reports[i].done, reports[i].total);
        if (reports[i].report == Report::DeploymentProgress)
            deployment.emplace_back (reports[i].done, reports[i].total);
        if (reports[i].report == Report::DeploymentStarted)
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
    removeExtractDir (extractDir);
}

TEST (InstallerApp, ShutdownDeletesTheExtractionDirectory)
{
    TempDir temporary;
    const std::wstring extractDir = join (join (temporary.path(), L"Install-Tarnwick"), L"Install12340x00ab");
    // A folder and a file inside, so that shutdown has to delete a tree and not just an empty
    // directory.
    ASSERT_EQ (ensureDirectory (join (extractDir, L"1.7.4")), 0);
    ASSERT_TRUE (testsupport::writeFile (join (extractDir, L"tarnwick.exe"), "unpacked"));
    // Set before the controller exists: shutdown learns the path from the settings alone.
    InstallSettings::setExtractDir (extractDir);

    InstallerApp controller;
    controller.shutdown();
    EXPECT_FALSE (pathExists (extractDir));
    // Clears the shared setting, so a later test in this process does not see the deleted path.
    InstallSettings::setExtractDir (L"");
}

TEST (InstallerApp, TheJobsReportThroughTheControllerToTheMessageThread)
{
    // The controller is the jobs' reporter: each report reaches its listener on the job's thread,
    // then its reaction on the message thread. Without a window the reactions change only the stage.
    juce::MessageManager::getInstance(); // this thread is the message thread
    {
        InstallerApp controller;
        std::vector<InstallReport> seen;
        controller.setReportListener ([&] (InstallReport report, uint32_t, uint32_t) { seen.push_back (report); });
        IInstallReporter& reporter = controller;
        reporter.notifyExtractionStarted();
        EXPECT_EQ (controller.getStage(), InstallStage::Created) << "the reaction waits for the message thread";
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (controller.getStage(), InstallStage::Extracting);
        reporter.notifyDeploymentStarted();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (controller.getStage(), InstallStage::Deploying);
        reporter.notifyDeploymentFailed();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (controller.getStage(), InstallStage::Failed);
        EXPECT_EQ (seen, (std::vector<InstallReport> { InstallReport::ExtractionStarted, InstallReport::DeploymentStarted,
                                                       InstallReport::DeploymentFailed }));
        controller.setReportListener (nullptr);
    }
    juce::MessageManager::deleteInstance();
}

TEST (InstallerApp, OnlyAnExactUpdateAsFirstArgumentSelectsUpdateMode)
{
    InstallerApp controller;
    const struct
    {
        std::vector<std::wstring> arguments;
        InstallMode mode;
    } cases[] = {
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
    // The path is taken as given: it is relative here and names nothing that has to exist.
    controller.setInstallPath (join (L"base", L"Tarnwick"));
    EXPECT_EQ (controller.productExePath(), join (join (L"base", L"Tarnwick"), L"tarnwick") + testsupport::executableSuffix());
}

TEST (InstallerApp, RecordedVersionsThatAreNotThreeNumbersCountAsNone)
{
    const struct
    {
        const wchar_t* recorded;
        const wchar_t* version;
    } cases[] = {
        { L"1.7.4", L"1.7.4" }, { L"1..7.4", L"1.7.4" },          { L"", L"0.0.0" }, { L"1.7", L"0.0.0" }, { L"1.7.4.2", L"0.0.0" },
        { L"a.b.c", L"0.0.0" }, { L"1.7.99999999999", L"0.0.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (normalisedVersion (c.recorded), c.version) << toUtf8 (c.recorded);
}
