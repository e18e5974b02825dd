#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Receives the entries of an archive as the extraction driver decodes them.
class IOutputer
{
public:
    virtual bool beginOutput (uint32_t argument) = 0;
    // One entry: its path inside the archive, whether it is a directory, and its bytes.
    virtual bool outputEntry (const std::wstring& path, bool isDirectory, const uint8_t* data, const size_t* size) = 0;
    virtual bool endOutput() = 0;
    // The same for a file entry whose bytes are still arriving: ready (n) waits until the first n
    // bytes are there, false if they never will be. By default all of them are awaited first.
    virtual bool outputArrivingEntry (const std::wstring& path, const uint8_t* data, size_t size, const std::function<bool (size_t)>& ready)
    {
        return ready (size) && outputEntry (path, false, data, &size);
    }
    // The entry with this zero-based index of total entries has been handled.
    virtual void onProgress (uint32_t index, uint32_t total) = 0;
    // True if the entry would be written outside the outputer's own folder, where it would stay
    // after a failed extraction. The driver hands such an entry over only once its whole solid
    // block is known to be sound.
    virtual bool writesOutside (const std::wstring& /*path*/) const { return false; }
    // False if the outputer's folder certainly has no room for this many bytes of files.
    virtual bool canHold (uint64_t /*bytes*/) const { return true; }

protected:
    ~IOutputer() = default;
};

// Writes entries below a base directory. Entries whose first folder is "AppData" or "TEMP" go to
// the user's local application-data folder or to the TEMP folder instead. Entry names that would
// leave their target (".." segments, absolute paths, drive letters, device names) fail the entry.
class CDiskOutputer : public IOutputer
{
public:
    explicit CDiskOutputer (const std::wstring& directory);
    virtual ~CDiskOutputer() = default;

    CDiskOutputer (const CDiskOutputer&) = delete;
    CDiskOutputer& operator= (const CDiskOutputer&) = delete;

    bool beginOutput (uint32_t) override { return true; }
    bool outputEntry (const std::wstring& path, bool isDirectory, const uint8_t* data, const size_t* size) override;
    // Writes the file piece by piece as its bytes arrive.
    bool outputArrivingEntry (const std::wstring& path, const uint8_t* data, size_t size, const std::function<bool (size_t)>& ready) override;
    bool endOutput() override { return true; }
    // Reports the progress to the install controller.
    void onProgress (uint32_t index, uint32_t total) override;
    // The AppData and TEMP entries.
    bool writesOutside (const std::wstring& path) const override;
    // Measured by the free space on the base directory's volume.
    bool canHold (uint64_t bytes) const override;

    const std::wstring& baseDir() const { return baseDir_; }

private:
    // The target of an entry whose name stays inside its folder, with the folder made; false for
    // any other name.
    bool _entryTarget (const std::wstring& entryPath, std::wstring& fullPath);
    // Computes the target of an entry and creates its folder; always returns false.
    bool _confirmFilePath (const std::wstring& entryPath, std::wstring& fullPath);

    std::wstring baseDir_;
};

// True if an entry name stays inside the folder it is written to: no ".." segment, no absolute
// path or drive letter, and no segment that Windows takes for a device (CON, NUL, COM1, ...).
bool isSafeEntryPath (const std::wstring& path);

// Creates a directory entry, or writes a file entry (moving an existing file that cannot be
// replaced to its name + ".old"; at most five retries of opening and of writing).
bool writeEntryFile (bool isDirectory, const uint8_t* data, const size_t* size, const std::wstring& fullPath);

// The same for a file whose bytes are still arriving (see IOutputer::outputArrivingEntry); it is
// written in pieces as they come, and started over with all bytes so far if a write fails.
bool writeArrivingFile (const uint8_t* data, size_t size, const std::wstring& fullPath, const std::function<bool (size_t)>& ready);

// Moves a file aside (shell rename, else a plain move); 0 on success, otherwise an error code.
int moveAside (const std::wstring& from, const std::wstring& to);
