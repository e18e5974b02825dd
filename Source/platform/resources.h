#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// A copy of one of the executable's own resources, owned by the caller.
struct ResourceData
{
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

// One of the executable's own resources where it lies in the program's image: valid for the
// process's life, read-only, and backed by the program's file, so that pages of it that were read
// may be given back (releaseFileBackedPages in memoryregion.h) and are read again if touched.
struct ResourceView
{
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Loads resource (type, id) of the running executable into memory: "BINARY" 102 is the payload,
// "PNG" 103 to 107 are the images, and on Linux "ICON" 101 is the icon group as its .ico file.
// Nothing if the executable does not carry it, or if there is no memory for the copy.
// Windows: FindResourceW / LoadResource / SizeofResource / LockResource.
// Linux: the same table, embedded in the executable when it is linked.
std::optional<ResourceData> loadResource (const wchar_t* type, int id);

// The same resource in place, without a copy: the payload is read where it lies.
std::optional<ResourceView> viewResource (const wchar_t* type, int id);
