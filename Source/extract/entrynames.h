#pragma once

#include <string>

// The rules for names that come from outside and are trusted for nothing: those of archive entries,
// and the paths a deployment journal names, which are entries' paths again.

// True if a relative path with the platform's separator stays inside its folder: not empty, not
// beginning with the separator, no ".." element, and every element one the caller's rule allows.
bool staysInsideFolder (const std::wstring& path, bool (*allowsElement) (const std::wstring& element));

// True if an entry name stays inside the folder it is written to: no ".." segment, no absolute
// path or drive letter, and no segment that Windows takes for a device (CON, NUL, COM1, ...).
// Either separator divides segments.
bool isSafeEntryPath (const std::wstring& path);

// Where an entry goes, by its first folder: "AppData" (any case) to the user's local
// application-data folder, "TEMP" to the temporary folder, anything else below the base folder.
enum class EntryRoute
{
    Base,
    AppData,
    Temp
};
EntryRoute routeOfEntry (const std::wstring& path);

// The entry's path below its route's folder: without its first folder for AppData and TEMP.
std::wstring pathWithinRoute (const std::wstring& path);
