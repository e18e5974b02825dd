#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The platform's path separator; every path algorithm is written once around it. The suffix of
// its executable files: ".exe" on Windows, none elsewhere.
#if defined(_WIN32)
constexpr wchar_t kTwPathSeparator = L'\\';
constexpr const wchar_t* kTwExecutableSuffix = L".exe";
#else
constexpr wchar_t kTwPathSeparator = L'/';
constexpr const wchar_t* kTwExecutableSuffix = L"";
#endif

// folder + the separator + name.
std::wstring joinPath (const std::wstring& folder, const std::wstring& name);

// The path with the other platform's separator ("/" on Windows, "\" elsewhere) made our own.
std::wstring withNativeSeparators (std::wstring path);

// Full path of the running executable, however long.
std::wstring moduleFilePath();

// File name of the running executable (what follows the last separator of its full path).
std::wstring moduleFileName();

// The user's local application-data folder, created if missing; no trailing separator. Empty if
// the platform cannot supply it.
std::wstring localAppDataPath();

// The local application-data folder the installer's log goes below: the desktop user's, or on
// Linux, for a root run for no user, root's own. Created if missing; empty if unknown.
std::wstring logBaseFolder();

// localAppDataPath() + "\Brannock\Pluvex": the installer's per-user data folder (not created here).
std::wstring userDataPath();
// The folders of userDataPath() below the local application-data folder, outermost first.
std::vector<std::wstring> userDataFolderNames();

// True if the path names an existing file or directory.
bool pathExists (const std::wstring& path);

// Creates the directory and its missing parents (a trailing separator is allowed). Returns 1 if
// the path already existed, 0 when created, otherwise the platform's error code.
int ensureDirectory (const std::wstring& path);

// Deletes a file or a whole directory tree, silently; failures are not reported.
void shellDeletePath (const std::wstring& path);

// Adds the sizes of all files below the directory, recursively, to size. A missing directory
// adds nothing; an error on one entry is written to standard output and the walk goes on.
void directorySize (const std::wstring& path, uint64_t& size);
