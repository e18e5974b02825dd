#include "resources.h"

#include "embeddedresources.h"
#include "memoryregion.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <cwchar>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// The program's own copy of a resource is read from its file again whenever it is touched: once
// copied, its pages need not stay resident beside the copy (the payload would count twice).
void releaseResidentPages (const uint8_t* begin, size_t size)
{
    const auto page = static_cast<uintptr_t> (sysconf (_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t> (begin) + page - 1) & ~(page - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t> (begin) + size) & ~(page - 1);
    if (last > first)
        madvise (reinterpret_cast<void*> (first), last - first, MADV_DONTNEED);
}
} // namespace

std::optional<ResourceData> loadResource (const wchar_t* type, int id)
{
    for (int i = 0; i < twEmbeddedResourceCount; ++i)
    {
        const TwEmbeddedResource& resource = twEmbeddedResources[i];
        if (resource.id != id || std::wcscmp (resource.type, type) != 0)
            continue;

        ResourceData data;
        data.size = static_cast<size_t> (resource.end - resource.begin);
        data.bytes.reset (new (std::nothrow) uint8_t[data.size > 0 ? data.size : 1]);
        if (! data.bytes)
            return std::nullopt; // no memory for the copy: as if the resource were missing
        adviseHugePages (data.bytes.get(), data.size); // the payload's copy: tens of megabytes
        std::memcpy (data.bytes.get(), resource.begin, data.size);
        releaseResidentPages (resource.begin, data.size);
        return data;
    }
    return std::nullopt;
}
