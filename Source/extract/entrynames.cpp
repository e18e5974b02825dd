#include "entrynames.h"

#include "twpath.h"
#include "twstring.h"

#include <algorithm>

namespace
{
// Windows opens a device instead of a file for these names, whatever their folder, case or
// extension, and with trailing spaces: the bytes would go to the device, not into the target.
// Refused on every platform, so that one archive behaves the same everywhere.
bool isReservedDeviceName (const std::wstring& segment)
{
    std::wstring base = segment.substr (0, segment.find_first_of (L".:"));
    while (! base.empty() && base.back() == L' ')
        base.pop_back();
    for (const wchar_t* name : { L"CON", L"PRN", L"AUX", L"NUL" })
        if (equalsIgnoringAsciiCase (base, name))
            return true;
    if (base.size() != 4)
        return false;
    const wchar_t digit = base[3];
    const bool numbered = (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    const std::wstring prefix = base.substr (0, 3);
    return numbered && (equalsIgnoringAsciiCase (prefix, L"COM") || equalsIgnoringAsciiCase (prefix, L"LPT"));
}
} // namespace

bool staysInsideFolder (const std::wstring& path, bool (*allowsElement) (const std::wstring& element))
{
    if (path.empty() || path[0] == kTwPathSeparator)
        return false;
    size_t start = 0;
    while (true)
    {
        const size_t end = std::min (path.find (kTwPathSeparator, start), path.size());
        const std::wstring element = path.substr (start, end - start);
        if (element == L".." || ! allowsElement (element))
            return false;
        if (end == path.size())
            return true;
        start = end + 1;
    }
}

bool isSafeEntryPath (const std::wstring& path)
{
    if (path.size() >= 2 && path[1] == L':' && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')))
        return false;
    return staysInsideFolder (withNativeSeparators (path), [] (const std::wstring& element) { return ! isReservedDeviceName (element); });
}

EntryRoute routeOfEntry (const std::wstring& path)
{
    const size_t separator = path.find (kTwPathSeparator);
    if (separator == std::wstring::npos)
        return EntryRoute::Base;
    const std::wstring first = path.substr (0, separator);
    if (equalsIgnoringAsciiCase (first, L"AppData"))
        return EntryRoute::AppData;
    if (equalsIgnoringAsciiCase (first, L"TEMP"))
        return EntryRoute::Temp;
    return EntryRoute::Base;
}

std::wstring pathWithinRoute (const std::wstring& path)
{
    if (routeOfEntry (path) == EntryRoute::Base)
        return path;
    return path.substr (path.find (kTwPathSeparator) + 1);
}
