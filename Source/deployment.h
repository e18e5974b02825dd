#pragma once

#include <string>
#include <vector>

// The install worker's second job: copies every file of the extraction directory into the install
// directory, keeping the folder structure, reporting progress per file.
void deploymentJob();

// Copies the files below source into target. A destination that cannot be overwritten is moved
// aside to its name + "_" + the tick count first.
void deployFiles (const std::wstring& source, const std::wstring& target);

// Lists the files below root (full paths), depth first without recursion: a folder's files come
// before those of its subfolders, and the subfolder found last is listed first.
bool listFiles (const std::wstring& root, const std::wstring& pattern, std::vector<std::wstring>& files);
