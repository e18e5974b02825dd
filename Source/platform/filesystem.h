#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The file-system calls of the install steps: making, listing, copying, moving and deleting files
// and folders, and the free space of a volume. Paths are wide strings with the platform's separator
// (kTwPathSeparator). A call that fails leaves its error code for lastErrorCode().

// Creates a directory with every missing level (SHCreateDirectory); 0 on success, otherwise the
// error code (also left for lastErrorCode()).
int createDirectoryTree (const std::wstring& path);

// The path without its last element (PathRemoveFileSpecW): "a\b\c" gives "a\b", "c" gives "".
// On Windows either separator divides the path (the result has backslashes); on Linux only "/".
std::wstring removeFileSpec (const std::wstring& path);

bool deletePlainFile (const std::wstring& path);
bool movePlainFile (const std::wstring& from, const std::wstring& to);
// Renames through the shell's file operation (flags 0x0614); 0 on success.
int shellRename (const std::wstring& from, const std::wstring& to);
// Copies a file, replacing an existing destination.
bool copyPlainFile (const std::wstring& from, const std::wstring& to);
// The calling thread's last platform error code.
uint32_t lastErrorCode();

// Deletes the file at the next restart (Windows) or when this process ends (Linux).
void deleteAtRestart (const std::wstring& path);

// Free space for the calling user on the volume of the path (GetDiskFreeSpaceExW).
enum class FreeSpaceError { None, PathNotFound, InvalidName, Other };
FreeSpaceError freeSpaceForCaller (const std::wstring& path, uint64_t& bytes);

// Lists the entries of a folder that match the pattern ("*": all), "." and ".." included, in the
// order the file system delivers them. False if the folder cannot be opened or read to its end.
bool listDirectory (const std::wstring& folder, const std::wstring& pattern,
                    const std::function<void (const std::wstring& name, bool isDirectory)>& visit);
