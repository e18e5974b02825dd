#pragma once

#include <string>
#include <vector>

// Files that must survive a power cut as well as a killed process: the data is on the disk when
// a call returns true, and on Linux so is the folder entry that names a new file.

// Creates the file, which must not exist yet, with the bytes.
bool createDurableFile (const std::wstring& path, const std::string& bytes);

// Appends the bytes to an existing file.
bool appendDurably (const std::wstring& path, const std::string& bytes);

// Reads the whole file; false if it cannot be opened or read.
bool readWholeFile (const std::wstring& path, std::string& bytes);

// Puts the data of files already written on the disk, before anything that depends on it: on
// Linux one sync of the file system that holds the folder, on Windows a flush of each file.
bool makeFilesDurable (const std::wstring& folder, const std::vector<std::wstring>& files);
