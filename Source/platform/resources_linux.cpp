#include "resources.h"

#include "embeddedresources.h"

#include <cstdint>
#include <cwchar>

std::optional<ResourceView> viewResource (const wchar_t* type, int id)
{
    for (int i = 0; i < twEmbeddedResourceCount; ++i)
    {
        const TwEmbeddedResource& resource = twEmbeddedResources[i];
        if (resource.id == id && std::wcscmp (resource.type, type) == 0)
            return ResourceView { resource.begin, static_cast<size_t> (resource.end - resource.begin) };
    }
    return std::nullopt;
}
