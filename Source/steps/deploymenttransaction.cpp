#include "deploymenttransaction.h"

#include "filesystem.h"
#include "folderhandle.h"
#include "heldfiles.h"
#include "productfacts.h"
#include "systeminfo.h"
#include "twlog.h"
#include "twpath.h"
#include "twstring.h"

#include <atomic>
#include <map>
#include <set>

namespace
{
std::atomic<DeploymentStepHook> stepHook { nullptr };
std::atomic<uint32_t> stepCount { 0 };

void stepTaken()
{
    const uint32_t step = ++stepCount;
    if (const DeploymentStepHook hook = stepHook.load())
        hook (step);
}

const wchar_t* const kStagingExtension = L".new";

std::atomic<bool> leftForRestart { false };

// A file call that waits for a file another program holds for a moment (see retryWhileHeld). A
// failure is logged with the file and the system's error code.
bool patiently (const wchar_t* call, const std::wstring& file, bool justWritten, const std::function<bool()>& attempt)
{
    const uint32_t code = retryWhileHeld (justWritten, [&]() -> uint32_t {
        if (attempt())
            return 0;
        const uint32_t error = FolderHandle::lastError();
        return error != 0 ? error : 1;
    });
    if (code == 0)
        return true;
    TWLOG (product::kLogModule) << call << L" failed: " << file << twLastError << code;
    return false;
}

// A file of the tree, reached through the folders above it; logged when one of them is a link or
// missing.
struct TreeFile
{
    const FolderHandle* folder = nullptr;
    std::wstring name;
    std::wstring path() const { return folder != nullptr ? joinPath (folder->path(), name) : name; }
};

TreeFile fileIn (InstallTree& tree, const std::wstring& relative, bool make = false)
{
    TreeFile file;
    file.folder = tree.folderOf (relative, file.name, make);
    if (file.folder == nullptr)
        TWLOG (product::kLogModule) << L"not reached (a folder on the way is missing, a link or a file): " << joinPath (tree.root().path(), relative)
                                    << twLastError << FolderHandle::lastError();
    return file;
}

bool removeFile (const TreeFile& file, bool justWritten)
{
    return file.folder != nullptr && patiently (L"delete", file.path(), justWritten, [&] { return file.folder->removeFile (file.name); });
}

// Moves a file to another name in its folder; an existing file there is replaced only if asked.
bool renameFile (const TreeFile& file, const std::wstring& newName, bool replace, bool justWritten, const wchar_t* call = L"move")
{
    return file.folder != nullptr
           && patiently (call, file.path(), justWritten, [&] { return file.folder->move (file.name, *file.folder, newName, replace); });
}

std::wstring parentOf (const std::wstring& relative)
{
    const size_t separator = relative.rfind (kTwPathSeparator);
    return separator == std::wstring::npos ? std::wstring() : relative.substr (0, separator);
}

// Whether the run makes the install folder itself (its folder list then starts with the empty path).
bool makesInstallFolder (const DeploymentPlan& plan)
{
    return ! plan.folders.empty() && plan.folders.front().empty();
}

std::wstring asideSuffix (int32_t ticks)
{
    return L"_" + toDecimalString (ticks);
}

// Deletes the earlier files a committed run moved aside; those still in use stay. True when none
// is left, and the journal is then deleted too.
bool finishCommitted (InstallTree& tree, const DeploymentPlan& plan, std::unique_ptr<FolderHandle::HeldFile>& journal)
{
    tree.forgetNames();
    bool left = false;
    for (const std::wstring& file : plan.replaced)
    {
        if (! tree.holds (file + plan.suffix))
            continue;
        const TreeFile aside = fileIn (tree, file + plan.suffix);
        if (aside.folder != nullptr && ! aside.folder->inUse (aside.name) && aside.folder->removeFile (aside.name))
        {
            stepTaken();
            continue;
        }
        left = true;
        if (aside.folder != nullptr && deleteAtSystemRestart (beyondLengthLimit (aside.path())))
            leftForRestart = true;
    }
    if (left)
        return false;
    journal->remove();
    journal.reset();
    stepTaken();
    return true;
}

// Undoes a run as its plan says; the tree is let go of before the install folder itself is
// removed. False if something could not be undone, the journal included (it then stays, for the
// next run).
bool undo (std::unique_ptr<InstallTree>& tree, const DeploymentPlan& plan, std::unique_ptr<FolderHandle::HeldFile>& journal)
{
    tree->forgetNames();
    bool complete = true;
    for (const auto* files : { &plan.replaced, &plan.created })
        for (const std::wstring& file : *files)
        {
            if (! tree->holds (file + plan.suffix + kStagingExtension))
                continue;
            if (removeFile (fileIn (*tree, file + plan.suffix + kStagingExtension), true))
                stepTaken();
            else
                complete = false;
        }
    for (const std::wstring& file : plan.replaced)
    {
        if (! tree->holds (file + plan.suffix))
            continue; // never moved: the earlier file is still under its name
        const TreeFile aside = fileIn (*tree, file + plan.suffix);
        std::wstring name;
        tree->folderOf (file, name);
        if (renameFile (aside, name, true, false, L"restore"))
            stepTaken();
        else
            complete = false;
    }
    for (const std::wstring& file : plan.created)
    {
        if (! tree->holds (file))
            continue;
        if (removeFile (fileIn (*tree, file), true))
            stepTaken();
        else
            complete = false;
    }
    if (! complete)
        return false;

    // The folders go before the journal, which names them; the install folder itself, which holds
    // the journal, after it. A folder the run made that holds something else by now (the user's)
    // is kept.
    for (auto folderMade = plan.folders.rbegin(); folderMade != plan.folders.rend(); ++folderMade)
    {
        if (folderMade->empty())
            continue;
        tree->forget (*folderMade);
        std::wstring name;
        const FolderHandle* parent = tree->folderOf (*folderMade, name);
        if (parent != nullptr && parent->removeEmptyFolder (name))
            stepTaken();
    }
    if (! journal->remove())
    {
        TWLOG (product::kLogModule) << L"journal not deleted: " << joinPath (tree->root().path(), journal->name()) << twLastError
                                    << FolderHandle::lastError();
        return false;
    }
    journal.reset();
    stepTaken();
    if (makesInstallFolder (plan))
    {
        const std::wstring installFolder = tree->root().path();
        tree.reset();
        removeEmptyFolder (installFolder);
    }
    return true;
}
} // namespace

bool deploymentLeftFilesForRestart()
{
    return leftForRestart;
}

DeploymentTransaction::DeploymentTransaction (std::wstring installFolder) : installFolder_ (std::move (installFolder)) {}

DeploymentTransaction::~DeploymentTransaction() = default;

bool DeploymentTransaction::begin (const std::vector<std::wstring>& files)
{
    plan_ = {};
    journal_.reset();
    tree_.reset();
    if (! pathExists (installFolder_))
    {
        plan_.folders.push_back ({});
        makeInstallFolder (installFolder_);
    }
    FolderHandle::Status status = FolderHandle::Status::Failed;
    tree_ = InstallTree::open (installFolder_, status);
    if (tree_ == nullptr)
    {
        TWLOG (product::kLogModule) << (status == FolderHandle::Status::Link ? L"the install folder is a link: "
                                                                             : L"the install folder cannot be opened: ")
                                    << installFolder_ << twLastError << FolderHandle::lastError();
        if (makesInstallFolder (plan_))
            removeEmptyFolder (installFolder_);
        return false;
    }

    std::set<std::wstring> seenFolders;
    for (const std::wstring& file : files)
    {
        (tree_->holds (file) ? plan_.replaced : plan_.created).push_back (file);

        // The missing folders on the way to the file, outermost first.
        std::vector<std::wstring> missing;
        for (std::wstring parent = parentOf (file); ! parent.empty() && seenFolders.insert (parent).second; parent = parentOf (parent))
            if (! tree_->holds (parent))
                missing.push_back (parent);
        plan_.folders.insert (plan_.folders.end(), missing.rbegin(), missing.rend());
    }

    // The run's suffix is the tick count; should a name made with it exist already (left by
    // someone else), the next free number is taken, so that undoing the run never touches it.
    const std::wstring top (1, kTwPathSeparator);
    std::wstring name;
    int32_t ticks = tickCount();
    for (int attempt = 0; attempt < 1000; ++attempt, ++ticks)
    {
        plan_.suffix = asideSuffix (ticks);
        name = journalName (plan_.suffix);
        bool free = ! tree_->holds (top + name) && ! tree_->holds (top + name + L".part");
        for (const auto* planned : { &plan_.replaced, &plan_.created })
            for (auto file = planned->begin(); free && file != planned->end(); ++file)
                free = ! tree_->holds (*file + plan_.suffix) && ! tree_->holds (*file + plan_.suffix + kStagingExtension);
        if (free)
            break;
    }

    journal_ = writeJournal (tree_->root(), name, plan_);
    if (journal_ == nullptr)
    {
        TWLOG (product::kLogModule) << L"journal not written: " << joinPath (installFolder_, name) << twLastError << FolderHandle::lastError();
        tree_.reset();
        if (makesInstallFolder (plan_))
            removeEmptyFolder (installFolder_);
        return false;
    }
    stepTaken();
    return true;
}

bool DeploymentTransaction::stage (const std::wstring& source, const std::wstring& file)
{
    // The folders on the way are made (through the ones above them) with the first file in them.
    const TreeFile destination = fileIn (*tree_, file, true);
    if (destination.folder == nullptr)
        return false;
    // The source was written by the extraction moments ago.
    const std::wstring staged = destination.name + plan_.suffix + kStagingExtension;
    if (! patiently (L"copy", source + L" to " + joinPath (destination.folder->path(), staged), true,
                     [&] { return destination.folder->copyFrom (source, staged); }))
        return false;
    stepTaken();
    return true;
}

bool DeploymentTransaction::placeAll()
{
    // The added files first (a new version's folder): until the few replaced files at the top
    // take their turn, the earlier product stays whole should the session end meanwhile.
    for (const std::wstring& file : plan_.created)
    {
        const TreeFile staged = fileIn (*tree_, file + plan_.suffix + kStagingExtension);
        std::wstring name;
        tree_->folderOf (file, name);
        if (! renameFile (staged, name, false, true))
            return false;
        stepTaken();
    }
    for (const std::wstring& file : plan_.replaced)
    {
        // A file in use cannot be overwritten but can be renamed: the earlier file moves aside.
        const TreeFile destination = fileIn (*tree_, file);
        if (! renameFile (destination, destination.name + plan_.suffix, false, false))
            return false;
        stepTaken();
        const TreeFile staged = fileIn (*tree_, file + plan_.suffix + kStagingExtension);
        if (! renameFile (staged, destination.name, false, true))
            return false;
        stepTaken();
    }
    return true;
}

bool DeploymentTransaction::commit()
{
    // The earlier files are deleted, and the journal says the run is whole, only once every file
    // placed is on the disk.
    std::map<const FolderHandle*, std::vector<std::wstring>> placed;
    for (const auto* files : { &plan_.replaced, &plan_.created })
        for (const std::wstring& file : *files)
        {
            const TreeFile destination = fileIn (*tree_, file);
            if (destination.folder != nullptr)
                placed[destination.folder].push_back (destination.name);
        }
    for (const auto& [folder, names] : placed)
        if (! folder->makeDurable (names))
            TWLOG (product::kLogModule) << L"files not surely on the disk in " << folder->path() << twLastError << FolderHandle::lastError();
    if (! markJournalCommitted (*journal_))
        return false;
    stepTaken();
    finishCommitted (*tree_, plan_, journal_);
    return true;
}

bool DeploymentTransaction::rollBack()
{
    return tree_ == nullptr || journal_ == nullptr || undo (tree_, plan_, journal_);
}

bool recoverInstallFolder (const std::wstring& installFolder)
{
    FolderHandle::Status status = FolderHandle::Status::Failed;
    auto tree = InstallTree::open (installFolder, status);
    if (tree == nullptr)
    {
        // No install folder, nothing to recover. One that is a link is followed by nothing here.
        if (status != FolderHandle::Status::Missing)
            TWLOG (product::kLogModule) << L"install folder not recovered (a link, or not opened): " << installFolder << twLastError
                                        << FolderHandle::lastError();
        return true;
    }
    // A journal says what to delete and rename: one that someone other than the system's
    // administrators could have written, or put in a folder they may change, is left alone.
    if (! tree->root().closedToOthers())
    {
        for (const std::wstring& journal : findJournals (tree->root()))
            TWLOG (product::kLogModule) << L"journal left alone: others may write in " << installFolder << L": " << journal;
        return true;
    }
    // What a run killed while it wrote its journal left (on Linux, under the journal's name with
    // ".part" added): it named no change yet.
    std::vector<std::wstring> parts;
    tree->root().list ([&parts] (const std::wstring& name, FolderHandle::Kind kind) {
        const std::wstring part = L".part";
        if (kind == FolderHandle::Kind::File && name.size() > part.size() && name.compare (name.size() - part.size(), part.size(), part) == 0
            && isJournalName (name.substr (0, name.size() - part.size())))
            parts.push_back (name);
    });
    for (const std::wstring& name : parts)
    {
        bool heldElsewhere = false;
        if (auto part = tree->root().hold (name, heldElsewhere); part != nullptr && part->ownedByTrustedAccount())
            part->remove();
    }

    bool recovered = true;
    for (const std::wstring& name : findJournals (tree->root()))
    {
        // A journal a running deployment holds (another session's installer) is its own.
        bool heldElsewhere = false;
        auto journal = tree->root().hold (name, heldElsewhere);
        if (journal == nullptr)
        {
            TWLOG (product::kLogModule) << (heldElsewhere ? L"journal left alone: a running deployment holds it: " : L"journal not opened: ")
                                        << joinPath (installFolder, name) << twLastError << FolderHandle::lastError();
            // Nothing may be installed over a deployment that still runs.
            recovered = recovered && ! heldElsewhere;
            continue;
        }
        if (! journal->ownedByTrustedAccount())
        {
            TWLOG (product::kLogModule) << L"journal left alone: another account's: " << joinPath (installFolder, name);
            continue;
        }
        DeploymentPlan plan;
        switch (readJournal (*journal, plan))
        {
            case JournalState::Unusable: break;
            case JournalState::Torn:
                journal->remove();
                stepTaken();
                break;
            case JournalState::Open: recovered = undo (tree, plan, journal) && recovered; break;
            case JournalState::Committed: finishCommitted (*tree, plan, journal); break;
        }
        journal.reset();
        // A run that made the install folder and was undone took the folder with it.
        if (tree == nullptr)
            break;
    }
    return recovered;
}

void setDeploymentStepHook (DeploymentStepHook hook)
{
    stepHook = hook;
}
