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

// Loads resource (type, id) of the running executable into memory: "BINARY" 102 is the payload,
// "PNG" 103 to 107 are the images, and on Linux "ICON" 101 is the icon group as its .ico file.
// Nothing if the executable does not carry it, or if there is no memory for the copy.
// Windows: FindResourceW / LoadResource / SizeofResource / LockResource.
// Linux: the same table, embedded in the executable when it is linked.
std::optional<ResourceData> loadResource (const wchar_t* type, int id);
