/*
 * Runs on the install worker: loads the payload, gets a directory for it, publishes that directory
 * and unpacks into it from memory. Success queues the deployment on the same worker; each other
 * way out ends in notifyExtractionFailed.
 */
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

bool extractPayload (const uint8_t* bytes, size_t count, const std::wstring& directory, IInstallReporter& reporter)
{
    if (count > 0xFFFFFFFFu)
        return false; // the stream counts in 32 bits
    MemorySeekInStream stream (bytes, static_cast<uint32_t> (count));
    CDiskOutputer outputer (directory, [&reporter] (uint32_t index, uint32_t total) { reporter.notifyExtractionProgress (index, total); });
    return extractArchive (stream, outputer);
}

void extractionJob (TwThread& worker, IInstallReporter& reporter)
{
    reporter.notifyExtractionStarted();

    const auto payload = loadResource (product::kPayloadResourceType, product::kPayloadResourceId);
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
    // Published before the first entry is written, so the directory is known even when unpacking
    // stops half-way.
    InstallSettings::setExtractDir (directory);

    // The queued job owns a copy of the directory, since this function has returned by then; the
    // reporter is only referred to.
    if (extractPayload (payload->bytes.get(), payload->size, directory, reporter))
        worker.postTask ([directory, &reporter] { deploymentJob (directory, reporter); });
    else
        reporter.notifyExtractionFailed();
}
