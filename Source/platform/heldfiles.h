#pragma once

#include <cstdint>
#include <functional>

// Files another program holds for a moment: a virus scanner reading a file just written, an
// indexer, a backup. Such a hold ends by itself within a second or two, so the file calls of the
// install wait for it before they count as failed.

// True when the system's error code is one a held file gives: a sharing or lock violation
// (Windows), busy (Linux). For a file this run has just written, also access denied, which is how
// a scanner's hold on a new file shows on Windows.
bool isHeldFileError (uint32_t code, bool justWritten);

// Runs the attempt (it returns 0 on success, else the system's error code) until it succeeds or
// fails otherwise than a held file does, waiting longer each time: from 50 ms, doubling up to one
// second, about six seconds in all. Returns the code of the last attempt.
uint32_t retryWhileHeld (bool justWritten, const std::function<uint32_t()>& attempt);
