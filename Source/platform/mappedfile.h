#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A file's bytes mapped read-only into memory, backed by the file: read in place as the installer
// reads its own payload from its program's image (so pages read may be given back with
// releaseFileBackedPages). The mapping lives as long as the object.
class MappedFile
{
public:
    // Null if the file cannot be opened or mapped (an empty file cannot be mapped either).
    static std::unique_ptr<MappedFile> open (const std::wstring& path);
    ~MappedFile();

    MappedFile (const MappedFile&) = delete;
    MappedFile& operator= (const MappedFile&) = delete;

    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    MappedFile (const uint8_t* data, size_t size) : data_ (data), size_ (size) {}

    const uint8_t* data_;
    size_t size_;
};
