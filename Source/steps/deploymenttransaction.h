#pragma once

#include "deploymentjournal.h"
#include "installtree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Replaces the files of an install folder so that a failure, a killed process or a power cut never
// costs the earlier installation: every new file is copied beside its destination first; only when
// all are whole do they take their names, the earlier files moving aside; only then are the
// earlier files deleted. Until that point a journal at the top of the folder says how to undo the
// run, and the run itself, or the next one, undoes it exactly.
class DeploymentTransaction
{
public:
    explicit DeploymentTransaction (std::wstring installFolder);
    ~DeploymentTransaction();

    // Plans the files (relative paths) and writes the journal. False if the journal cannot be
    // written; nothing has changed then.
    bool begin (const std::vector<std::wstring>& files);

    // Copies a source file beside its destination (file: one of the planned relative paths),
    // making its folders. The destination is not touched.
    bool stage (const std::wstring& source, const std::wstring& file);

    // Gives every staged file its name, moving each earlier file aside first.
    bool placeAll();

    // Makes the new files durable, marks the journal committed and deletes the earlier files.
    // Earlier files still in use are left under their aside names (Windows deletes them at the next
    // restart, the next run deletes them on Linux). False if the journal could not be marked: the
    // run must then be undone, or the next run would undo it after its records were written.
    bool commit();

    // Undoes the run: the earlier files back under their names, the new files and the folders the
    // run made gone. False if something could not be undone (the journal then stays for the next run).
    bool rollBack();

private:
    const std::wstring installFolder_;
    // The install folder and the folders below it, reached through it (from begin on).
    std::unique_ptr<InstallTree> tree_;
    // The journal at the top of the install folder, held while the run lasts (declared after the
    // tree, it goes first: it was opened in the tree's install folder).
    std::unique_ptr<FolderHandle::HeldFile> journal_;
    DeploymentPlan plan_;
};

// Undoes or completes what earlier runs left in the install folder, as their journals say. False
// if an earlier run's changes could not all be undone: nothing may be installed over them then.
bool recoverInstallFolder (const std::wstring& installFolder);

// Called after each change to the install folder (and after the journal is written), with their
// running count in this process: lets a test end the process at an exact point.
using DeploymentStepHook = void (*) (uint32_t step);
void setDeploymentStepHook (DeploymentStepHook hook);

// Whether a deployment of this process left an earlier file (one still in use) to be deleted at
// the next restart of the system.
bool deploymentLeftFilesForRestart();
