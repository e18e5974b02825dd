#include "resources.h"

#include <windows.h>

std::optional<ResourceView> viewResource (const wchar_t* type, int id)
{
    const HMODULE module = GetModuleHandleW (nullptr);
    const HRSRC found = FindResourceW (module, MAKEINTRESOURCEW (id), type);
    const HGLOBAL loaded = found != nullptr ? LoadResource (module, found) : nullptr;
    if (loaded == nullptr)
        return std::nullopt;
    return ResourceView { static_cast<const uint8_t*> (LockResource (loaded)), SizeofResource (module, found) };
}
