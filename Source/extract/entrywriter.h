#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Writing one entry of the archive to its place on disk, with the retries that a file held for a
// moment by another program needs.

// Creates a directory entry, or writes a file entry (moving an existing file that cannot be
// replaced to its name + ".old"; a file another program holds is waited for, see retryWhileHeld;
// at most five retries of writing). A file that cannot be written is logged with its error code.
bool writeEntryFile (bool isDirectory, const uint8_t* data, const size_t* size, const std::wstring& fullPath);

// The same for a file whose bytes are still arriving (see IOutputer::outputArrivingEntry); it is
// written in pieces as they come, and started over with all bytes so far if a write fails.
bool writeArrivingFile (const uint8_t* data, size_t size, const std::wstring& fullPath, const std::function<bool (size_t)>& ready);

// Moves a file aside (shell rename, else a plain move); 0 on success, otherwise an error code.
int moveAside (const std::wstring& from, const std::wstring& to);
