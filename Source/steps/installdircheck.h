#pragma once

#include <cstdint>
#include <string>

enum class InstallDirCheck : int32_t
{
    Accepted = 0, // the completed directory exists and is now the install directory
    Invalid = 1,  // the path is not usable
    NoSpace = 2,  // less than kRequiredFreeBytes free on the path's volume
};

constexpr int kRequiredFreeMegabytes = 200;
constexpr uint64_t kRequiredFreeBytes = static_cast<uint64_t> (kRequiredFreeMegabytes) * 1024 * 1024;

// Checks a directory the user chose: creates it, requires 200 MiB free on its volume, completes it
// to end with the company and product folders and creates that. Accepted only when the completed
// directory exists; it is then given in installPath, which is left as it was otherwise.
InstallDirCheck checkInstallDir (std::wstring path, const std::wstring& company, const std::wstring& product, std::wstring& installPath);

// The directory an installation goes to before the user chooses one: the directory an earlier
// installation recorded (taken as it is, even when it no longer exists), else the programs folder
// + the company and product folders.
std::wstring chooseInstallDir (const std::wstring& registeredPath, const std::wstring& company, const std::wstring& product);

// The completion rule alone: separators made native and doubled ones merged, a trailing one
// removed, then the company and product folders appended as far as they are missing.
std::wstring completeInstallDir (std::wstring path, const std::wstring& company, const std::wstring& product);
