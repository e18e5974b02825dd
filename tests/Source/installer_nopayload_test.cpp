#include "extraction.h"

#include "installsettings.h"
#include "recordingreporter.h"
#include "testsupport.h"
#include "twpath.h"

#include <gtest/gtest.h>

using testsupport::Report;

// This program carries no payload resource: the extraction job fails at once.
TEST (InstallJobs, WithoutAPayloadTheExtractionFailsAsADamagedPackage)
{
    // A temporary folder of its own, where an extraction folder would go.
    testsupport::TempDir temporary;
    testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
    testsupport::TempDir target;
    testsupport::RecordingReporter reporter;
    testsupport::runInstallJobs (target.path(), reporter, 60);

    EXPECT_EQ (reporter.kinds(), (std::vector<Report> { Report::ExtractionStarted, Report::ExtractionFailed }));
    EXPECT_TRUE (InstallSettings::getExtractDir().empty());
    EXPECT_FALSE (pathExists (testsupport::join (temporary.path(), L"Install-Tarnwick"))) << "no extraction folder is made";
}
