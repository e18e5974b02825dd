#pragma once

#include <string>
#include <vector>

// What one deployment run changes in the install folder. Paths are relative to the install folder
// and begin with the separator; the empty path is the install folder itself.
struct DeploymentPlan
{
    // The run's aside suffix: "_" + the tick count. A replaced file is moved aside to its name +
    // the suffix, and each new file is copied to its name + the suffix + ".new" first.
    std::wstring suffix;
    // Files that exist before the run: moved aside, then replaced.
    std::vector<std::wstring> replaced;
    // Files the run adds.
    std::vector<std::wstring> created;
    // Folders the run makes, each after its parent.
    std::vector<std::wstring> folders;
};

// The journal of a run: written whole to the top of the install folder before the first change,
// and marked committed once every new file has taken its place. A run killed or cut off from
// power in between leaves it for the next run, which undoes what it names.
enum class JournalState
{
    Unusable,  // not a journal of ours, or names paths outside the install folder: left alone
    Torn,      // cut off while it was written, so before any change
    Open,      // the run may have changed anything the plan names
    Committed, // every new file was in place; only moved-aside files may remain
};

#include "folderhandle.h"

#include <memory>

// The journal's name for a run's suffix, and whether a name is a journal's.
std::wstring journalName (const std::wstring& suffix);
bool isJournalName (const std::wstring& name);
// The journals at the top of the install folder (files only, never links), in name order.
std::vector<std::wstring> findJournals (const FolderHandle& installFolder);

// Creates the journal in the install folder (it must not exist), puts it on the disk and holds it
// (see FolderHandle::HeldFile); null if it could not be made.
std::unique_ptr<FolderHandle::HeldFile> writeJournal (const FolderHandle& installFolder, const std::wstring& name, const DeploymentPlan& plan);
bool markJournalCommitted (const FolderHandle::HeldFile& journal);
JournalState readJournal (const FolderHandle::HeldFile& journal, DeploymentPlan& plan);
