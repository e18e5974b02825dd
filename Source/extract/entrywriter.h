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

// The same for a file whose bytes arrive in stretches (see IOutputer::outputStreamedEntry): each is
// written as it comes. Its earlier bytes are no longer held, so a write that fails is repeated at
// its place (at most five times) instead of starting the file over.
bool writeStreamedFile (size_t size, const std::wstring& fullPath, const std::function<bool (const uint8_t*&, size_t&)>& next);

// Moves a file aside (shell rename, else a plain move); 0 on success, otherwise an error code.
int moveAside (const std::wstring& from, const std::wstring& to);
