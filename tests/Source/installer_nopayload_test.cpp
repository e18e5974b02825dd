#include "extraction.h"

#include "installsettings.h"
#include "recordingreporter.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using testsupport::Report;

// This program carries no payload resource: the extraction job fails at once.
TEST (InstallJobs, WithoutAPayloadTheExtractionFailsAsADamagedPackage)
{
    testsupport::TempDir target;
    testsupport::RecordingReporter reporter (target.path());
    testsupport::runInstallJobs (reporter, 60);

    EXPECT_EQ (reporter.kinds(), (std::vector<Report> { Report::ExtractionStarted, Report::ExtractionFailed }));
    EXPECT_TRUE (InstallSettings::getExtractDir().empty());
}
