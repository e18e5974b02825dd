#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Receives the entries of an archive as the archive walk decodes them. The walk owns the bytes it
// hands over; they stay valid only during the call.
class IOutputer
{
public:
    virtual bool beginOutput (uint32_t argument) = 0;
    // One entry: its path inside the archive, whether it is a directory, and its bytes.
    virtual bool outputEntry (const std::wstring& path, bool isDirectory, const uint8_t* data, const size_t* size) = 0;
    virtual bool endOutput() = 0;
    // The bytes of a file entry that arrive in stretches: each call gives the next one (the one it
    // gave before is no longer valid), false if the rest never comes.
    using NextStretch = std::function<bool (const uint8_t*& data, size_t& count)>;
    // A file entry of size bytes that arrive in stretches, in order. By default they are gathered
    // whole first.
    virtual bool outputStreamedEntry (const std::wstring& path, size_t size, const NextStretch& next)
    {
        std::vector<uint8_t> bytes (size);
        for (size_t gathered = 0; gathered < size;)
        {
            const uint8_t* data = nullptr;
            size_t count = 0;
            if (! next (data, count) || count > size - gathered)
                return false;
            std::copy (data, data + count, bytes.data() + gathered);
            gathered += count;
        }
        return outputEntry (path, false, bytes.data(), &size);
    }
    // The entry with this zero-based index of total entries has been handled.
    virtual void onProgress (uint32_t index, uint32_t total) = 0;
    // True if the entry would be written outside the outputer's own folder, where it would stay
    // after a failed extraction. The walk hands such an entry over only once its whole solid
    // block is known to be sound.
    virtual bool writesOutside (const std::wstring& /*path*/) const { return false; }
    // False if the outputer's folder certainly has no room for this many bytes of files.
    virtual bool canHold (uint64_t /*bytes*/) const { return true; }
    // A folder of the process's own where the walk may keep a block's bytes on the disk while it
    // proves them sound; empty: they are held in memory.
    virtual std::wstring spillFolder() const { return {}; }

protected:
    ~IOutputer() = default;
};
