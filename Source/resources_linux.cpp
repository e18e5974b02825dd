/*
 * Finds a resource in the table linked into the program by id and type, and returns its own copy
 * of the bytes.
 */
#include "resources.h"

#include "embeddedresources.h"

#include <cstring>
#include <cwchar>

std::optional<ResourceData> loadResource (const wchar_t* type, int id)
{
    for (int i = 0; i < twEmbeddedResourceCount; ++i)
    {
        const TwEmbeddedResource& resource = twEmbeddedResources[i];
        if (resource.id != id || std::wcscmp (resource.type, type) != 0)
            continue;

        ResourceData data;
        data.size = static_cast<size_t> (resource.end - resource.begin);
        // At least one byte is allocated, so an empty resource still has a valid pointer, with
        // size 0.
        data.bytes.reset (new uint8_t[data.size > 0 ? data.size : 1]);
        std::memcpy (data.bytes.get(), resource.begin, data.size);
        return data;
    }
    return std::nullopt;
}
