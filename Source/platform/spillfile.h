#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Bytes kept on the disk for a while instead of in memory: a file without a name others could
// reach, in a folder of the process's own (Linux: an unnamed file, or one removed as soon as it
// is made; Windows: a fresh hidden name, deleted when closed), written in order and then read back,
// or read in place through a read-only mapping whose pages may be given back with
// releaseFileBackedPages.
// Nothing of it is left once the object goes or the process ends, however it ends (on Windows the
// system deletes it as it closes the process's handles).
class SpillFile
{
public:
    // Null if no file can be made in the folder.
    static std::unique_ptr<SpillFile> create (const std::wstring& folder);
    ~SpillFile();

    SpillFile (const SpillFile&) = delete;
    SpillFile& operator= (const SpillFile&) = delete;

    // Adds the bytes at the end; false if they could not all be written (the disk is full).
    bool append (const void* data, size_t size);
    // Reads size bytes from offset into data; false unless all of them were there.
    bool readAt (size_t offset, void* data, size_t size) const;
    // Everything appended, mapped read-only; null if it cannot be mapped. Nothing more may be
    // appended afterwards.
    const uint8_t* map();
    size_t size() const { return size_; }

private:
    struct Native;
    explicit SpillFile (std::unique_ptr<Native> native);

    std::unique_ptr<Native> native_;
    size_t size_ = 0;
    const uint8_t* mapped_ = nullptr;
};
