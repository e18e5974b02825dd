#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A file being written by the extraction: created (or replaced) for writing, shared for reading
// (Windows: CreateFileW, always create; Linux: open with O_CREAT | O_TRUNC). Written through the
// LZMA SDK's File_Write in chunks of at most 4 MiB.
class EntryFile
{
public:
    EntryFile();
    ~EntryFile();

    EntryFile (const EntryFile&) = delete;
    EntryFile& operator= (const EntryFile&) = delete;

    bool create (const std::wstring& path);
    // The system's error code of the last create that failed.
    uint32_t createError() const { return createError_; }
    // Writes bytes at an offset (a file can be written piece by piece, in order).
    bool writeAt (size_t offset, const void* data, size_t size);
    void close();

private:
    struct Native;
    std::unique_ptr<Native> native_;
    uint32_t createError_ = 0;
};

// Whether the bytes begin a program the system runs by its content (an ELF image, or a script
// with "#!"): the archive's entries carry no permissions, so on Linux such a file is made
// executable.
bool isProgramContent (const void* data, size_t size);
