#include "extraction.h"

#include "deployment.h"
#include "diskoutputer.h"
#include "extractarchive.h"
#include "extractiondir.h"
#include "installreporter.h"
#include "installsettings.h"
#include "productfacts.h"
#include "resources.h"
#include "twthread.h"

bool extractPayload (const uint8_t* bytes, size_t count, const std::wstring& directory, IInstallReporter& reporter, bool fileBacked)
{
    if (count > 0xFFFFFFFFu)
        return false; // the stream counts in 32 bits
    MemorySeekInStream stream (bytes, static_cast<uint32_t> (count));
    stream.fileBacked = fileBacked;
    CDiskOutputer outputer (directory, [&reporter] (uint32_t index, uint32_t total) { reporter.notifyExtractionProgress (index, total); });
    return extractArchive (stream, outputer);
}

void extractionJob (TwThread& worker, const std::wstring& installDir, IInstallReporter& reporter)
{
    reporter.notifyExtractionStarted();

    // Read where it lies in the program's image, never copied: its pages go back to the system as
    // the blocks are decoded.
    const auto payload = viewResource (product::kPayloadResourceType, product::kPayloadResourceId);
    if (! payload)
    {
        reporter.notifyExtractionFailed();
        return;
    }

    const std::wstring directory = createExtractDir (InstallSettings::getProductName());
    if (directory.empty())
    {
        reporter.notifyExtractionFailed();
        return;
    }
    InstallSettings::setExtractDir (directory);

    if (extractPayload (payload->bytes, payload->size, directory, reporter, true))
        worker.postTask ([directory, installDir, &reporter] { deploymentJob (directory, installDir, reporter); });
    else
        reporter.notifyExtractionFailed();
}
