#include "resources.h"

#include <cstring>
#include <new>
#include <windows.h>

std::optional<ResourceData> loadResource (const wchar_t* type, int id)
{
    const HMODULE module = GetModuleHandleW (nullptr);
    const HRSRC found = FindResourceW (module, MAKEINTRESOURCEW (id), type);
    const HGLOBAL loaded = found != nullptr ? LoadResource (module, found) : nullptr;
    if (loaded == nullptr)
        return std::nullopt;

    ResourceData data;
    data.size = SizeofResource (module, found);
    data.bytes.reset (new (std::nothrow) uint8_t[data.size > 0 ? data.size : 1]);
    if (! data.bytes)
        return std::nullopt; // no memory for the copy: as if the resource were missing
    const void* const image = LockResource (loaded);
    std::memcpy (data.bytes.get(), image, data.size);
    // The image's pages are read from the file again whenever they are touched: once copied, they
    // need not stay in the working set beside the copy (unlocking pages that are not locked takes
    // them out of it; the call reports that they were not locked).
    VirtualUnlock (const_cast<void*> (image), data.size);
    return data;
}
