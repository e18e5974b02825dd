#pragma once

#include <string>

// The rules for the names of archive entries, which come from outside and are trusted for nothing.

// True if an entry name stays inside the folder it is written to: no ".." segment, no absolute
// path or drive letter, and no segment that Windows takes for a device (CON, NUL, COM1, ...).
// Either separator divides segments.
bool isSafeEntryPath (const std::wstring& path);

// Where an entry goes, by its first folder: "AppData" (any case) to the user's local
// application-data folder, "TEMP" to the temporary folder, anything else below the base folder.
enum class EntryRoute { Base, AppData, Temp };
EntryRoute routeOfEntry (const std::wstring& path);

// The entry's path below its route's folder: without its first folder for AppData and TEMP.
std::wstring pathWithinRoute (const std::wstring& path);
