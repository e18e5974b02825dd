#include "installer.h"

#include "extraction.h"
#include "installsettings.h"
#include "testsupport.h"
#include "twthread.h"

#include <gtest/gtest.h>

// This program carries no payload resource: the extraction job fails at once.
TEST (InstallerApp, WithoutAPayloadTheExtractionFailsAsADamagedPackage)
{
    InstallerApp controller;
    testsupport::TempDir target;
    controller.setInstallPath (target.path());
    std::vector<InstallReport> reports;
    controller.setReportListener ([&] (InstallReport report, uint32_t, uint32_t) { reports.push_back (report); });

    TwThread worker;
    worker.start();
    worker.postTask ([&worker] { extractionJob (worker); });
    worker.stop();

    EXPECT_EQ (reports, (std::vector<InstallReport> { InstallReport::ExtractionStarted, InstallReport::ExtractionFailed }));
    EXPECT_TRUE (InstallSettings::getExtractDir().empty());
}
