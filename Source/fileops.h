#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The file-system and system calls of the install steps that differ between the platforms.
// Paths are wide strings with the platform's separator (kTwPathSeparator).

// The temporary folder, ending with a separator (Windows: GetTempPathW; Linux: $TMPDIR, else /tmp).
std::wstring tempFolderPath();

// The value of an environment variable (at most 259 characters), empty if it is not set.
std::wstring environmentValue (const std::wstring& name);

// The folder for installed programs (Windows: CSIDL_PROGRAM_FILES; Linux: /opt for root, else
// the user's data folder).
std::wstring programFilesPath();

// Creates a directory with every missing level (SHCreateDirectory); 0 on success.
int createDirectoryTree (const std::wstring& path);

// The path without its last element (PathRemoveFileSpecW): "a\b\c" gives "a\b", "c" gives "".
std::wstring removeFileSpec (const std::wstring& path);

bool deletePlainFile (const std::wstring& path);
bool movePlainFile (const std::wstring& from, const std::wstring& to);
// Renames through the shell's file operation (flags 0x0614); 0 on success.
int shellRename (const std::wstring& from, const std::wstring& to);
// Copies a file, replacing an existing destination.
bool copyPlainFile (const std::wstring& from, const std::wstring& to);
// The calling thread's last platform error code.
uint32_t lastErrorCode();

// Milliseconds since the system started, as a signed 32-bit number (GetTickCount).
int32_t tickCount();

// Deletes the file at the next restart (Windows) or when this process ends (Linux).
void deleteAtRestart (const std::wstring& path);

// Free space for the calling user on the volume of the path (GetDiskFreeSpaceExW).
enum class FreeSpaceError { None, PathNotFound, InvalidName, Other };
FreeSpaceError freeSpaceForCaller (const std::wstring& path, uint64_t& bytes);

// Lists the entries of a folder that match the pattern ("*": all), "." and ".." included, in the
// order the file system delivers them. False if the folder cannot be opened or read to its end.
bool listDirectory (const std::wstring& folder, const std::wstring& pattern,
                    const std::function<void (const std::wstring& name, bool isDirectory)>& visit);

// The suffix of executable files: ".exe" on Windows, none on Linux.
extern const wchar_t* const kExecutableSuffix;
// The file name of the product's browser in its version folder ("TarnwickBrowser.exe"; Linux:
// "tarnwickbrowser", the name the payload gives it).
extern const wchar_t* const kBrowserExecutableName;

// Full path of the running executable (at most 259 characters on Windows).
std::wstring ownExecutablePath();
