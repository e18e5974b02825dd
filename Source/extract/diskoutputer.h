#pragma once

#include "ioutputer.h"

#include <cstdint>
#include <functional>
#include <string>

// Writes entries below a base directory. Entries whose first folder is "AppData" or "TEMP" go to
// the user's local application-data folder or to the temporary folder instead. Entry names that
// would leave their target (".." segments, absolute paths, drive letters, device names) fail the
// entry.
class CDiskOutputer : public IOutputer
{
public:
    // Receives each entry's progress report (see IOutputer::onProgress); may be empty.
    using ProgressReport = std::function<void (uint32_t index, uint32_t total)>;

    CDiskOutputer (const std::wstring& directory, ProgressReport progress);
    virtual ~CDiskOutputer() = default;

    CDiskOutputer (const CDiskOutputer&) = delete;
    CDiskOutputer& operator= (const CDiskOutputer&) = delete;

    bool beginOutput (uint32_t) override { return true; }
    bool outputEntry (const std::wstring& path, bool isDirectory, const uint8_t* data, const size_t* size) override;
    // Writes the file stretch by stretch as its bytes arrive.
    bool outputStreamedEntry (const std::wstring& path, size_t size, const NextStretch& next) override;
    bool endOutput() override { return true; }
    // Passes the report on to the progress receiver.
    void onProgress (uint32_t index, uint32_t total) override;
    // The AppData and TEMP entries.
    bool writesOutside (const std::wstring& path) const override;
    // Measured by the free space on the base directory's volume.
    bool canHold (uint64_t bytes) const override;

    // The base directory: the extraction's private folder.
    std::wstring spillFolder() const override;

private:
    // The target of an entry of the base folder whose name stays inside it, with its folder made;
    // false for any other name.
    bool _entryTarget (const std::wstring& entryPath, std::wstring& fullPath);
    // Writes an AppData or TEMP entry.
    bool _outputRoutedEntry (const std::wstring& entryPath, bool isDirectory, const uint8_t* data, size_t size);
    // Computes the target of an entry in the base folder and creates its folder; always returns false.
    bool _confirmFilePath (const std::wstring& entryPath, std::wstring& fullPath);

    std::wstring baseDir_;
    ProgressReport progress_;
};
