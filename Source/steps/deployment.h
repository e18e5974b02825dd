#pragma once

#include <string>
#include <vector>

class IInstallReporter;

// The install worker's second job: copies every file of the extraction directory into the install
// directory, keeping the folder structure, reporting progress per file.
void deploymentJob (const std::wstring& extractDir, const std::wstring& installDir, IInstallReporter& reporter);

// Copies the files below source into target, reporting DeploymentStarted, one DeploymentProgress
// per file (1 to N of N) and DeploymentFinished, or DeploymentFailed. The files are replaced as one
// change (see DeploymentTransaction): a run that fails leaves target exactly as it was, and what an
// earlier run left half done is undone first. An earlier file still in use at the end stays beside
// the new one under its name + "_" + the tick count.
void deployFiles (const std::wstring& source, const std::wstring& target, IInstallReporter& reporter);

// Lists the files below root (full paths), depth first without recursion: a folder's files come
// before those of its subfolders, and the subfolder found last is listed first.
bool listFiles (const std::wstring& root, const std::wstring& pattern, std::vector<std::wstring>& files);
