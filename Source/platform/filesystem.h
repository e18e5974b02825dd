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
// A path longer than the system's limit is never cut: its own parent is returned, and the calls
// that meet it fail with the system's code.
std::wstring removeFileSpec (const std::wstring& path);

bool deletePlainFile (const std::wstring& path);
bool movePlainFile (const std::wstring& from, const std::wstring& to);
// Renames through the shell's file operation (flags 0x0614); 0 on success. Paths the operation
// cannot take (Windows: 259 characters or more) fail with the system's code for a name too long,
// never cut to another file's name.
int shellRename (const std::wstring& from, const std::wstring& to);
// Removes a folder that is empty.
bool removeEmptyFolder (const std::wstring& path);
// The calling thread's last platform error code.
uint32_t lastErrorCode();

// Deletes the file at the next restart (Windows) or when this process ends (Linux).
void deleteAtRestart (const std::wstring& path);
// Schedules the file for deletion at the next restart of the system (Windows); false where the
// system has no such mechanism (Linux) or refuses.
bool deleteAtSystemRestart (const std::wstring& path);

// Free space for the calling user on the volume of the path (GetDiskFreeSpaceExW).
enum class FreeSpaceError
{
    None,
    PathNotFound,
    InvalidName,
    Other
};
FreeSpaceError freeSpaceForCaller (const std::wstring& path, uint64_t& bytes);

// The path in the form the system takes beyond its usual length limit (Windows: "\\?\" before a
// full path of MAX_PATH characters or more, which must then hold only backslashes and no "." or
// ".." elements; Linux: the path as it is). For names the install derives from a file's own (its
// name with a suffix), so that they work wherever the file's own name does.
std::wstring beyondLengthLimit (const std::wstring& path);

// The form in which the file system compares a file name: on Windows regardless of case, on Linux
// as it is. Two names with the same key name the same file.
std::wstring fileNameKey (std::wstring name);

// Lists the entries of a folder that match the pattern ("*": all), "." and ".." included, in the
// order the file system delivers them. False if the folder cannot be opened or read to its end.
bool listDirectory (const std::wstring& folder, const std::wstring& pattern,
                    const std::function<void (const std::wstring& name, bool isDirectory)>& visit);
