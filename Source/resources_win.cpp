/*
 * Finds a resource in the running executable by id and type, and returns its own copy.
 */
#include "resources.h"

#include <cstring>
#include <windows.h>

std::optional<ResourceData> loadResource (const wchar_t* type, int id)
{
    const HMODULE module = GetModuleHandleW (nullptr);
    const HRSRC found = FindResourceW (module, MAKEINTRESOURCEW (id), type);
    const HGLOBAL loaded = found != nullptr ? LoadResource (module, found) : nullptr;
    // Covers both a resource not found and one that failed to load.
    if (loaded == nullptr)
        return std::nullopt;

    ResourceData data;
    data.size = SizeofResource (module, found);
    data.bytes.reset (new uint8_t[data.size > 0 ? data.size : 1]);
    // The locked memory belongs to the module and is not freed here.
    std::memcpy (data.bytes.get(), LockResource (loaded), data.size);
    return data;
}
