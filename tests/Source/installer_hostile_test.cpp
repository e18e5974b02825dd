#include "installer.h"

#include "extraction.h"
#include "installsettings.h"
#include "messagethread.h"
#include "testsupport.h"
#include "twpath.h"
#include "twthread.h"

#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

// This program's payload is a decompression bomb: one block that declares a terabyte.
TEST (InstallerApp, AHostilePayloadFailsAsADamagedPackageWhileTheMessageThreadAnswers)
{
    juce::MessageManager::getInstance(); // this thread is the message thread
    // A temporary folder of its own, where the extraction folder goes.
    testsupport::TempDir temporary;
    testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
    {
        InstallerApp controller;
        testsupport::TempDir target;
        controller.setInstallPath (target.path());

        std::mutex mutex;
        std::vector<InstallReport> reports;
        std::atomic<bool> answeredDuringJob { false };
        std::atomic<bool> ended { false };
        controller.setReportListener ([&] (InstallReport report, uint32_t, uint32_t) {
            {
                std::lock_guard<std::mutex> guard (mutex);
                reports.push_back (report);
            }
            if (report == InstallReport::ExtractionStarted)
            {
                // The job holds here until the message thread has answered, so the answer comes
                // while the job runs.
                auto answer = std::make_shared<std::promise<void>>();
                auto answered = answer->get_future();
                runOnMessageThread ([answer] { answer->set_value(); });
                answeredDuringJob = answered.wait_for (std::chrono::seconds (60)) == std::future_status::ready;
            }
            if (report == InstallReport::ExtractionFailed || report == InstallReport::DeploymentFailed || report == InstallReport::DeploymentFinished)
                ended = true;
        });

        TwThread worker;
        worker.start();
        worker.postTask ([&worker, &controller] { extractionJob (worker, controller.getInstallPath(), controller); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (120);
        while (! (ended && controller.getStage() == InstallStage::Failed) && std::chrono::steady_clock::now() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        worker.stop();
        controller.setReportListener (nullptr);

        EXPECT_TRUE (answeredDuringJob);
        EXPECT_EQ (reports, (std::vector<InstallReport> { InstallReport::ExtractionStarted, InstallReport::ExtractionFailed }));
        EXPECT_EQ (controller.getStage(), InstallStage::Failed);

        // Nothing of the bomb was written, and the extraction directory goes at shutdown.
        const std::wstring extractDir = InstallSettings::getExtractDir();
        ASSERT_FALSE (extractDir.empty());
        uint64_t written = 0;
        directorySize (extractDir, written);
        EXPECT_EQ (written, 0u);
        controller.shutdown();
        EXPECT_FALSE (pathExists (extractDir));
    }
    juce::MessageManager::deleteInstance();
}
