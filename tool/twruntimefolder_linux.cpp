/*
 * Builds file paths in the session's runtime folder, filtering the name but adding the suffix as
 * given. A relative or unset XDG_RUNTIME_DIR falls back to /tmp.
 */
#include "twruntimefolder.h"

#include "twstring.h"

#include <cstdlib>

std::wstring twRuntimeFolder()
{
    const char* folder = std::getenv ("XDG_RUNTIME_DIR");
    return utf8ToWide (folder != nullptr && folder[0] == '/' ? folder : "/tmp");
}

std::wstring twRuntimeFilePath (const std::wstring& name, const std::wstring& suffix)
{
    std::wstring file;
    for (const wchar_t c : name)
    {
        // A dot is kept except in first place, so "../x" becomes "_._x".
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'_'
                           || (c == L'.' && ! file.empty());
        file.push_back (plain ? c : L'_');
    }
    return twRuntimeFolder() + L"/" + file + suffix;
}
