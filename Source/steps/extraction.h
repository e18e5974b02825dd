#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class IInstallReporter;
class TwThread;

// The install worker's first job: unpacks the payload resource into a fresh extraction directory
// (published in InstallSettings, deleted at shutdown), reporting progress per entry, then queues
// the deployment job into installDir on the same worker. A missing, damaged or hostile payload
// reports ExtractionFailed. The reporter must outlive both jobs.
void extractionJob (TwThread& worker, const std::wstring& installDir, IInstallReporter& reporter);

// Unpacks a 7z archive held in memory into a directory, reporting each entry as extraction
// progress. With fileBacked, the bytes are a read-only file mapping whose pages are given back as
// they are decoded (see MemorySeekInStream).
bool extractPayload (const uint8_t* bytes, size_t count, const std::wstring& directory, IInstallReporter& reporter, bool fileBacked = false);
