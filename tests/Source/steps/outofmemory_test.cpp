// Memory that runs out while the payload is unpacked fails the extraction as a damaged package; it
// never ends the process. This program replaces the allocation functions so that a test can make
// every allocation from a given size on fail, as on a machine short of memory.
#include "extraction.h"

#include "diskoutputer.h"
#include "extractarchive.h"
#include "ioutputer.h"
#include "productfacts.h"
#include "recordingreporter.h"
#include "resources.h"
#include "testsupport.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <vector>

namespace
{
std::atomic<size_t> failFrom { SIZE_MAX };
std::atomic<int> refused { 0 };

// Fails allocations of at least the given size while it exists.
class ScopedShortage
{
public:
    explicit ScopedShortage (size_t bytes) { failFrom = bytes; }
    ~ScopedShortage() { failFrom = SIZE_MAX; }
};
} // namespace

void* operator new (std::size_t size)
{
    if (size >= failFrom)
    {
        ++refused;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc (size > 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete (void* memory) noexcept
{
    std::free (memory);
}

void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}

using testsupport::Report;

TEST (OutOfMemory, NoRoomForThePayloadCopyFailsTheExtraction)
{
    testsupport::TempDir temporary;
    testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
    testsupport::TempDir target;
    size_t payloadSize = 0;
    {
        const auto payload = loadResource (product::kPayloadResourceType, product::kPayloadResourceId);
        ASSERT_TRUE (payload.has_value());
        payloadSize = payload->size;
    }

    testsupport::RecordingReporter reporter (target.path());
    {
        ScopedShortage shortage (payloadSize);
        testsupport::runInstallJobs (reporter, 60);
    }
    EXPECT_EQ (reporter.kinds(), (std::vector<Report> { Report::ExtractionStarted, Report::ExtractionFailed }));

    // With the memory there, the same payload installs.
    testsupport::RecordingReporter again (target.path());
    testsupport::runInstallJobs (again, 60);
    EXPECT_EQ (again.kinds().back(), Report::DeploymentFinished);
}

namespace
{
// Takes every entry without writing it, keeping only the length of each name.
class NameLengths : public IOutputer
{
public:
    bool beginOutput (uint32_t) override { return true; }
    bool outputEntry (const std::wstring& path, bool, const uint8_t*, const size_t*) override
    {
        lengths.push_back (path.size());
        return true;
    }
    bool endOutput() override { return true; }
    void onProgress (uint32_t, uint32_t) override {}
    std::vector<size_t> lengths;
};
} // namespace

TEST (OutOfMemory, NoRoomForAnEntryNameFailsTheExtraction)
{
    // The archive's one entry has a name of 150,008 characters: its buffers are the first
    // allocations of 200,000 bytes or more. With the memory there, the walk hands the entry over
    // and succeeds; without it, it fails before, having been refused the memory.
    const std::string bytes = testsupport::readFile (
        testsupport::join (testsupport::join (testsupport::join (testsupport::programFolder(), L"fixtures"), L"hostile-cases"), L"huge-name.7z"));
    ASSERT_FALSE (bytes.empty());
    for (const bool shortage : { false, true })
    {
        NameLengths outputer;
        outputer.lengths.reserve (4);
        MemorySeekInStream stream (reinterpret_cast<const uint8_t*> (bytes.data()), static_cast<uint32_t> (bytes.size()));
        refused = 0;
        bool extracted = false;
        {
            ScopedShortage scoped (shortage ? 200000 : SIZE_MAX);
            extracted = extractArchive (stream, outputer);
        }
        EXPECT_EQ (extracted, ! shortage) << shortage;
        EXPECT_EQ (outputer.lengths, shortage ? std::vector<size_t>() : std::vector<size_t> { 150008 }) << shortage;
        EXPECT_EQ (refused > 0, shortage) << shortage;
    }
}
