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
// Allocations of exactly this size are counted.
std::atomic<size_t> watched { 0 };
std::atomic<int> seen { 0 };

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
    if (size == watched)
        ++seen;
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

// The payload is read where it lies in the program's image: no copy of it is ever allocated.
TEST (OutOfMemory, ThePayloadIsNeverCopied)
{
    testsupport::TempDir temporary;
    testsupport::ScopedTemporaryFolder inTemporary (temporary.path());
    testsupport::TempDir target;
    const auto payload = viewResource (product::kPayloadResourceType, product::kPayloadResourceId);
    ASSERT_TRUE (payload.has_value());

    testsupport::RecordingReporter reporter;
    seen = 0;
    watched = payload->size;
    testsupport::runInstallJobs (target.path(), reporter, 60);
    watched = 0;
    EXPECT_EQ (reporter.kinds().back(), Report::DeploymentFinished);
    EXPECT_EQ (seen, 0) << "an allocation of the payload's size was made";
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
