#pragma once

#include <cstddef>
#include <string>

// Writing through open file descriptors, shared by the Linux file calls.

// Writes every byte, carrying on after a write cut short or interrupted; false (errno set) on a
// failure.
bool writeAll (int file, const std::string& bytes);
bool writeAll (int file, const void* data, size_t size);

// Reads the rest of an open file into the bytes; false (errno set) on a failure.
bool readAll (int file, std::string& bytes);

// Copies the rest of one open file into another from their current offsets; false (errno set) on
// a failure.
bool copyContents (int from, int to);
