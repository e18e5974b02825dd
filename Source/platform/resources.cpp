#include "resources.h"

#include "memoryregion.h"

#include <cstring>
#include <new>

std::optional<ResourceData> loadResource (const wchar_t* type, int id)
{
    const std::optional<ResourceView> view = viewResource (type, id);
    if (! view)
        return std::nullopt;
    ResourceData data;
    data.size = view->size;
    data.bytes.reset (new (std::nothrow) uint8_t[data.size > 0 ? data.size : 1]);
    if (! data.bytes)
        return std::nullopt; // no memory for the copy: as if the resource were missing
    std::memcpy (data.bytes.get(), view->bytes, data.size);
    // Once copied, the program's own pages need not stay resident beside the copy.
    releaseFileBackedPages (view->bytes, data.size);
    return data;
}
