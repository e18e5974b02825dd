#include "diskoutputer.h"

#include "entryfile.h"
#include "entrynames.h"
#include "entrywriter.h"
#include "filesystem.h"
#include "folderhandle.h"
#include "heldfiles.h"
#include "productfacts.h"
#include "shellfolders.h"
#include "twdesktopaccount.h"
#include "twlog.h"
#include "twpath.h"

#include <algorithm>

CDiskOutputer::CDiskOutputer (const std::wstring& directory, ProgressReport progress)
    : baseDir_ (withNativeSeparators (directory)), progress_ (std::move (progress))
{
    if (! baseDir_.empty() && baseDir_.back() != kTwPathSeparator)
        baseDir_ += kTwPathSeparator;
}

bool CDiskOutputer::outputEntry (const std::wstring& path, bool isDirectory, const uint8_t* data, const size_t* size)
{
    if (isSafeEntryPath (path) && routeOfEntry (path) != EntryRoute::Base)
        return _outputRoutedEntry (path, isDirectory, data, isDirectory ? 0 : *size);
    std::wstring full;
    return _entryTarget (path, full) && writeEntryFile (isDirectory, data, size, full);
}

bool CDiskOutputer::outputStreamedEntry (const std::wstring& path, size_t size, const NextStretch& next)
{
    // A routed entry is written beside its name and renamed over it: gathered whole first.
    if (isSafeEntryPath (path) && routeOfEntry (path) != EntryRoute::Base)
        return IOutputer::outputStreamedEntry (path, size, next);
    std::wstring full;
    return _entryTarget (path, full) && writeStreamedFile (size, full, next);
}

// The user's own folders are the user's to change while the installer writes there with
// administrator rights: every folder below the route's folder is reached through the one above
// and never followed if it is a link, and the file is written beside its name and renamed over it.
// An entry with a link on its way is skipped (and logged): writing it would write elsewhere. The
// folders are the desktop user's, and the entries are written as that user.
bool CDiskOutputer::_outputRoutedEntry (const std::wstring& entryPath, bool isDirectory, const uint8_t* data, size_t size)
{
    const TwAsDesktopUser asUser;
    const std::wstring root = routeOfEntry (entryPath) == EntryRoute::AppData ? localAppDataPath() : temporaryEntryFolder();
    if (root.empty())
    {
        TWLOG (product::kLogModule) << L"entry skipped, no user's folder to put it in: " << entryPath;
        return true;
    }
    const std::wstring within = pathWithinRoute (entryPath);
    const size_t cut = isDirectory ? within.size() : within.rfind (kTwPathSeparator);
    const std::wstring folderPath = cut == std::wstring::npos ? std::wstring() : within.substr (0, cut);
    const std::wstring name = cut == std::wstring::npos ? within : within.substr (std::min (cut + 1, within.size()));

    FolderHandle::Status status = FolderHandle::Status::Failed;
    const std::unique_ptr<FolderHandle> folder = FolderHandle::openBelow (root, folderPath, true, status);
    if (folder == nullptr)
    {
        const bool planted = status == FolderHandle::Status::Link || status == FolderHandle::Status::NotFolder;
        TWLOG (product::kLogModule) << (planted ? L"entry skipped, a link or a file on its way: " : L"entry folder not made: ")
                                    << joinPath (root, within) << twLastError << FolderHandle::lastError();
        return planted;
    }
    if (isDirectory)
        return true;

    const bool program = isProgramContent (data, size);
    const std::wstring old = name + L".old";
    // A running program cannot be replaced: it is moved aside to make room, as in the extraction
    // folder; a file another program holds for a moment is waited for.
    const uint32_t code = retryWhileHeld (false, [&]() -> uint32_t {
        if (folder->writeFile (name, data, size, program))
            return 0;
        folder->removeFile (old);
        folder->move (name, *folder, old, false);
        return folder->writeFile (name, data, size, program) ? 0 : FolderHandle::lastError();
    });
    if (code != 0)
        TWLOG (product::kLogModule) << L"entry not written: " << joinPath (folder->path(), name) << twLastError << code;
    return code == 0;
}

bool CDiskOutputer::_entryTarget (const std::wstring& entryPath, std::wstring& fullPath)
{
    if (! isSafeEntryPath (entryPath))
        return false;
    // Folders are made only below the base folder, never the base itself: if it has gone (removed
    // during the run), making it again would hand on an extraction with the earlier entries missing.
    if (! baseDir_.empty() && ! pathExists (baseDir_))
        return false;
    _confirmFilePath (entryPath, fullPath);
    return true;
}

void CDiskOutputer::onProgress (uint32_t index, uint32_t total)
{
    if (progress_)
        progress_ (index, total);
}

bool CDiskOutputer::writesOutside (const std::wstring& path) const
{
    return routeOfEntry (path) != EntryRoute::Base;
}

bool CDiskOutputer::canHold (uint64_t bytes) const
{
    uint64_t available = 0;
    return freeSpaceForCaller (baseDir_, available) != FreeSpaceError::None || bytes <= available;
}

std::wstring CDiskOutputer::spillFolder() const
{
    std::wstring folder = baseDir_;
    while (folder.size() > 1 && folder.back() == kTwPathSeparator)
        folder.pop_back();
    return folder;
}

bool CDiskOutputer::_confirmFilePath (const std::wstring& entryPath, std::wstring& fullPath)
{
    fullPath = baseDir_ + entryPath;

    // The folder is made even when the archive lists no directory entry for it.
    const std::wstring parent = removeFileSpec (fullPath);
    if (! parent.empty() && ! pathExists (parent) && createDirectoryTree (parent) != 0)
    {
        TwLogStatement (product::kLogModule, __FILE__, "CDiskOutputer::_confirmFilePath", __LINE__)
            << L"SHCreateDirectory fail, path is " << parent << twLastError << lastErrorCode();
    }
    return false;
}
