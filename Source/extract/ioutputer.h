#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Receives the entries of an archive as the archive walk decodes them. The walk owns the bytes it
// hands over; they stay valid only during the call.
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
    // after a failed extraction. The walk hands such an entry over only once its whole solid
    // block is known to be sound.
    virtual bool writesOutside (const std::wstring& /*path*/) const { return false; }
    // False if the outputer's folder certainly has no room for this many bytes of files.
    virtual bool canHold (uint64_t /*bytes*/) const { return true; }

protected:
    ~IOutputer() = default;
};
