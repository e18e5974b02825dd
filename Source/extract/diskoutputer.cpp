#include "diskoutputer.h"

#include "entrynames.h"
#include "entrywriter.h"
#include "filesystem.h"
#include "productfacts.h"
#include "shellfolders.h"
#include "twlog.h"
#include "twpath.h"

CDiskOutputer::CDiskOutputer (const std::wstring& directory, ProgressReport progress)
    : baseDir_ (withNativeSeparators (directory)), progress_ (std::move (progress))
{
    if (! baseDir_.empty() && baseDir_.back() != kTwPathSeparator)
        baseDir_ += kTwPathSeparator;
}

bool CDiskOutputer::outputEntry (const std::wstring& path, bool isDirectory, const uint8_t* data, const size_t* size)
{
    std::wstring full;
    return _entryTarget (path, full) && writeEntryFile (isDirectory, data, size, full);
}

bool CDiskOutputer::outputArrivingEntry (const std::wstring& path, const uint8_t* data, size_t size, const std::function<bool (size_t)>& ready)
{
    std::wstring full;
    return _entryTarget (path, full) && writeArrivingFile (data, size, full, ready);
}

bool CDiskOutputer::_entryTarget (const std::wstring& entryPath, std::wstring& fullPath)
{
    if (! isSafeEntryPath (entryPath))
        return false;
    // Folders are made only below the base folder, never the base itself: if it has gone (removed
    // during the run), making it again would hand on an extraction with the earlier entries missing.
    if (routeOfEntry (entryPath) == EntryRoute::Base && ! baseDir_.empty() && ! pathExists (baseDir_))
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

bool CDiskOutputer::_confirmFilePath (const std::wstring& entryPath, std::wstring& fullPath)
{
    switch (routeOfEntry (entryPath))
    {
        case EntryRoute::AppData: fullPath = joinPath (localAppDataPath(), pathWithinRoute (entryPath)); break;
        case EntryRoute::Temp: fullPath = joinPath (temporaryEntryFolder(), pathWithinRoute (entryPath)); break;
        case EntryRoute::Base: fullPath = baseDir_ + entryPath; break;
    }

    // The folder is made even when the archive lists no directory entry for it.
    const std::wstring parent = removeFileSpec (fullPath);
    if (! parent.empty() && ! pathExists (parent) && createDirectoryTree (parent) != 0)
    {
        TwLogStatement (product::kLogModule, __FILE__, "CDiskOutputer::_confirmFilePath", __LINE__)
            << L"SHCreateDirectory fail, path is " << parent << twLastError << lastErrorCode();
    }
    return false;
}
