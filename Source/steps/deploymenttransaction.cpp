#include "deploymenttransaction.h"

#include "durablefile.h"
#include "filesystem.h"
#include "heldfiles.h"
#include "productfacts.h"
#include "systeminfo.h"
#include "twlog.h"
#include "twpath.h"
#include "twstring.h"

#include <atomic>
#include <set>
#include <unordered_map>
#include <unordered_set>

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

// The names the run gives a destination's earlier file (moved aside) and its new copy (staged
// beside it), in the form that works wherever the destination's own name does.
std::wstring asideName (const std::wstring& destination, const std::wstring& suffix)
{
    return beyondLengthLimit (destination + suffix);
}

std::wstring stagedName (const std::wstring& destination, const std::wstring& suffix)
{
    return beyondLengthLimit (destination + suffix + kStagingExtension);
}

// A file call that waits for a file another program holds for a moment (see retryWhileHeld). A
// failure is logged with the file and the system's error code.
bool patiently (const wchar_t* call, const std::wstring& file, bool justWritten, const std::function<bool()>& attempt)
{
    const uint32_t code = retryWhileHeld (justWritten, [&]() -> uint32_t {
        if (attempt())
            return 0;
        const uint32_t error = lastErrorCode();
        return error != 0 ? error : 1;
    });
    if (code == 0)
        return true;
    TWLOG (product::kLogModule) << call << L" failed: " << file << twLastError << code;
    return false;
}

bool moveFile (const std::wstring& from, const std::wstring& to, bool justWritten)
{
    return patiently (L"move", from, justWritten, [&] { return movePlainFile (from, to); });
}

bool deleteFile (const std::wstring& path, bool justWritten)
{
    return patiently (L"delete", path, justWritten, [&] { return deletePlainFile (path); });
}

std::wstring parentOf (const std::wstring& relative)
{
    const size_t separator = relative.rfind (kTwPathSeparator);
    return separator == std::wstring::npos ? std::wstring() : relative.substr (0, separator);
}

// Which names the install folder's folders hold, each folder listed once when first asked about.
// Asking the file system for each name instead costs a scan of the folder for every name that is
// not there wherever names are compared regardless of case (under Wine, thousands of times for a
// large payload).
class FolderIndex
{
public:
    explicit FolderIndex (const std::wstring& root) : root_ (root) {}

    // Whether the file (a relative path, beginning with the separator) exists.
    bool holds (const std::wstring& file)
    {
        const size_t separator = file.rfind (kTwPathSeparator);
        const std::wstring folder = file.substr (0, separator);
        auto listed = folders_.find (folder);
        if (listed == folders_.end())
        {
            std::unordered_set<std::wstring> names;
            listDirectory (root_ + folder, L"*", [&names] (const std::wstring& name, bool) { names.insert (fileNameKey (name)); });
            listed = folders_.emplace (folder, std::move (names)).first;
        }
        return listed->second.count (fileNameKey (file.substr (separator + 1))) > 0;
    }

private:
    const std::wstring root_;
    std::unordered_map<std::wstring, std::unordered_set<std::wstring>> folders_;
};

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
bool finishCommitted (const std::wstring& folder, const DeploymentPlan& plan, const std::wstring& journal)
{
    bool left = false;
    FolderIndex index (folder);
    for (const std::wstring& file : plan.replaced)
    {
        const std::wstring aside = asideName (folder + file, plan.suffix);
        if (! index.holds (file + plan.suffix))
            continue;
        if (! fileInUse (aside) && deletePlainFile (aside))
        {
            stepTaken();
            continue;
        }
        left = true;
        deleteAtSystemRestart (aside);
    }
    if (left)
        return false;
    deletePlainFile (journal);
    stepTaken();
    return true;
}

bool undo (const std::wstring& folder, const DeploymentPlan& plan, const std::wstring& journal)
{
    bool complete = true;
    FolderIndex index (folder);
    for (const auto* files : { &plan.replaced, &plan.created })
        for (const std::wstring& file : *files)
        {
            const std::wstring staged = stagedName (folder + file, plan.suffix);
            if (! index.holds (file + plan.suffix + kStagingExtension))
                continue;
            if (deleteFile (staged, true))
                stepTaken();
            else
                complete = false;
        }
    for (const std::wstring& file : plan.replaced)
    {
        const std::wstring aside = asideName (folder + file, plan.suffix);
        if (! index.holds (file + plan.suffix))
            continue; // never moved: the earlier file is still under its name
        if (patiently (L"restore", aside, false, [&] { return replaceFile (aside, folder + file); }))
            stepTaken();
        else
            complete = false;
    }
    for (const std::wstring& file : plan.created)
    {
        const std::wstring destination = folder + file;
        if (! index.holds (file))
            continue;
        if (deleteFile (destination, true))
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
        if (! folderMade->empty() && removeEmptyFolder (folder + *folderMade))
            stepTaken();
    deletePlainFile (journal);
    stepTaken();
    if (makesInstallFolder (plan))
        removeEmptyFolder (folder);
    return true;
}
} // namespace

DeploymentTransaction::DeploymentTransaction (std::wstring installFolder) : installFolder_ (std::move (installFolder)) {}

bool DeploymentTransaction::begin (const std::vector<std::wstring>& files)
{
    plan_ = {};
    std::set<std::wstring> seenFolders;
    if (! pathExists (installFolder_))
        plan_.folders.push_back ({});
    FolderIndex index (installFolder_);
    for (const std::wstring& file : files)
    {
        (index.holds (file) ? plan_.replaced : plan_.created).push_back (file);

        // The missing folders on the way to the file, outermost first.
        std::vector<std::wstring> missing;
        for (std::wstring parent = parentOf (file); ! parent.empty() && seenFolders.insert (parent).second; parent = parentOf (parent))
            if (! pathExists (installFolder_ + parent))
                missing.push_back (parent);
        plan_.folders.insert (plan_.folders.end(), missing.rbegin(), missing.rend());
    }

    // The run's suffix is the tick count; should a name made with it exist already (left by
    // someone else), the next free number is taken, so that undoing the run never touches it.
    int32_t ticks = tickCount();
    for (int attempt = 0; attempt < 1000; ++attempt, ++ticks)
    {
        plan_.suffix = asideSuffix (ticks);
        journal_ = journalPath (installFolder_, plan_.suffix);
        bool free = ! pathExists (journal_);
        for (const auto* planned : { &plan_.replaced, &plan_.created })
            for (auto file = planned->begin(); free && file != planned->end(); ++file)
                free = ! index.holds (*file + plan_.suffix) && ! index.holds (*file + plan_.suffix + kStagingExtension);
        if (free)
            break;
    }

    if (makesInstallFolder (plan_))
        ensureDirectory (installFolder_);
    if (! writeJournal (journal_, plan_))
    {
        if (makesInstallFolder (plan_))
            removeEmptyFolder (installFolder_);
        return false;
    }
    stepTaken();
    return true;
}

bool DeploymentTransaction::stage (const std::wstring& source, const std::wstring& file)
{
    const std::wstring folder = parentOf (file);
    if (folder != lastFolder_)
    {
        ensureDirectory (installFolder_ + folder);
        lastFolder_ = folder;
    }
    // The source was written by the extraction moments ago.
    const std::wstring staged = stagedName (installFolder_ + file, plan_.suffix);
    if (! patiently (L"copy", source + L" to " + staged, true, [&] { return copyPlainFile (source, staged); }))
        return false;
    stepTaken();
    return true;
}

bool DeploymentTransaction::placeAll()
{
    for (const std::wstring& file : plan_.replaced)
    {
        const std::wstring destination = installFolder_ + file;
        // A file in use cannot be overwritten but can be renamed: the earlier file moves aside.
        if (! moveFile (destination, asideName (destination, plan_.suffix), false))
            return false;
        stepTaken();
        if (! moveFile (stagedName (destination, plan_.suffix), destination, true))
            return false;
        stepTaken();
    }
    for (const std::wstring& file : plan_.created)
    {
        const std::wstring destination = installFolder_ + file;
        if (! moveFile (stagedName (destination, plan_.suffix), destination, true))
            return false;
        stepTaken();
    }
    return true;
}

bool DeploymentTransaction::commit()
{
    // The earlier files are deleted only once the new ones are on the disk.
    if (! plan_.replaced.empty())
    {
        std::vector<std::wstring> placed;
        for (const std::wstring& file : plan_.replaced)
            placed.push_back (installFolder_ + file);
        makeFilesDurable (installFolder_, placed);
    }
    if (! markJournalCommitted (journal_))
        return false;
    stepTaken();
    finishCommitted (installFolder_, plan_, journal_);
    return true;
}

bool DeploymentTransaction::rollBack()
{
    return undo (installFolder_, plan_, journal_);
}

bool recoverInstallFolder (const std::wstring& installFolder)
{
    bool recovered = true;
    for (const std::wstring& journal : findJournals (installFolder))
    {
        DeploymentPlan plan;
        switch (readJournal (journal, plan))
        {
            case JournalState::Unusable: break;
            case JournalState::Torn:
                deletePlainFile (journal);
                stepTaken();
                break;
            case JournalState::Open: recovered = undo (installFolder, plan, journal) && recovered; break;
            case JournalState::Committed: finishCommitted (installFolder, plan, journal); break;
        }
    }
    return recovered;
}

void setDeploymentStepHook (DeploymentStepHook hook)
{
    stepHook = hook;
}
