#include "diskoutputer.h"

#include "entryfile.h"
#include "fileops.h"
#include "installer.h"
#include "twlog.h"
#include "twpath.h"

#include <algorithm>

namespace
{
constexpr int kEntryRetries = 5;
constexpr size_t kArrivingPiece = 4 << 20;

bool equalsAsciiIgnoringCase (const std::wstring& text, const wchar_t* word)
{
    size_t i = 0;
    for (; i < text.size() && word[i] != L'\0'; ++i)
    {
        const auto lower = [] (wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t> (c - L'A' + L'a') : c; };
        if (lower (text[i]) != lower (word[i]))
            return false;
    }
    return i == text.size() && word[i] == L'\0';
}

enum class Route { Base, AppData, Temp };

// Where an entry goes, by its first folder.
Route routeOf (const std::wstring& entryPath)
{
    const size_t separator = entryPath.find (kTwPathSeparator);
    if (separator == std::wstring::npos)
        return Route::Base;
    const std::wstring first = entryPath.substr (0, separator);
    if (equalsAsciiIgnoringCase (first, L"AppData"))
        return Route::AppData;
    if (equalsAsciiIgnoringCase (first, L"TEMP"))
        return Route::Temp;
    return Route::Base;
}

// Windows opens a device instead of a file for these names, whatever their folder, case or
// extension, and with trailing spaces: the bytes would go to the device, not into the target.
// Refused on every platform, so that one archive behaves the same everywhere.
bool isReservedDeviceName (const std::wstring& segment)
{
    std::wstring base = segment.substr (0, segment.find_first_of (L".:"));
    while (! base.empty() && base.back() == L' ')
        base.pop_back();
    for (const wchar_t* name : { L"CON", L"PRN", L"AUX", L"NUL" })
        if (equalsAsciiIgnoringCase (base, name))
            return true;
    if (base.size() != 4)
        return false;
    const wchar_t digit = base[3];
    const bool numbered = (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    const std::wstring prefix = base.substr (0, 3);
    return numbered && (equalsAsciiIgnoringCase (prefix, L"COM") || equalsAsciiIgnoringCase (prefix, L"LPT"));
}

// The other platform's separator in an archive name means the same as our own.
std::wstring withNativeSeparators (std::wstring path)
{
    if (kTwPathSeparator == L'\\')
        std::replace (path.begin(), path.end(), L'/', L'\\');
    return path;
}
} // namespace

bool isSafeEntryPath (const std::wstring& path)
{
    if (path.empty() || path[0] == L'/' || path[0] == L'\\')
        return false;
    if (path.size() >= 2 && path[1] == L':' && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')))
        return false;

    size_t start = 0;
    while (start <= path.size())
    {
        const size_t end = path.find_first_of (L"/\\", start);
        const std::wstring segment = path.substr (start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (segment == L".." || isReservedDeviceName (segment))
            return false;
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return true;
}

CDiskOutputer::CDiskOutputer (const std::wstring& directory) : baseDir_ (directory)
{
    if (baseDir_.empty())
        return;
    const wchar_t foreign = kTwPathSeparator == L'\\' ? L'/' : L'\\';
    std::replace (baseDir_.begin(), baseDir_.end(), foreign, kTwPathSeparator);
    if (baseDir_.back() != kTwPathSeparator)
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
    if (routeOf (entryPath) == Route::Base && ! baseDir_.empty() && ! pathExists (baseDir_))
        return false;
    _confirmFilePath (entryPath, fullPath);
    return true;
}

void CDiskOutputer::onProgress (uint32_t index, uint32_t total)
{
    if (InstallerApp* controller = InstallerApp::instance())
        controller->notifyExtractionProgress (index, total);
}

bool CDiskOutputer::writesOutside (const std::wstring& path) const
{
    return routeOf (path) != Route::Base;
}

bool CDiskOutputer::canHold (uint64_t bytes) const
{
    uint64_t available = 0;
    return freeSpaceForCaller (baseDir_, available) != FreeSpaceError::None || bytes <= available;
}

bool CDiskOutputer::_confirmFilePath (const std::wstring& entryPath, std::wstring& fullPath)
{
    const std::wstring rest = entryPath.substr (entryPath.find (kTwPathSeparator) + 1);
    switch (routeOf (entryPath))
    {
        case Route::AppData: fullPath = localAppDataPath() + kTwPathSeparator + rest; break;
        case Route::Temp: fullPath = environmentValue (L"TEMP") + kTwPathSeparator + rest; break;
        case Route::Base: fullPath = baseDir_ + entryPath; break;
    }

    // The folder is made even when the archive lists no directory entry for it.
    const std::wstring parent = removeFileSpec (withNativeSeparators (fullPath));
    if (! parent.empty() && ! pathExists (parent) && createDirectoryTree (parent) != 0)
    {
        TwLogStatement ("Launcher", __FILE__, "CDiskOutputer::_confirmFilePath", __LINE__)
            << L"SHCreateDirectory fail, path is " << parent << twLastError << lastErrorCode();
    }
    return false;
}

int moveAside (const std::wstring& from, const std::wstring& to)
{
    if (shellRename (from, to) == 0)
        return 0;
    if (movePlainFile (from, to))
        return 0;
    const uint32_t error = lastErrorCode();
    return error != 0 ? static_cast<int> (error) : 1;
}

bool writeEntryFile (bool isDirectory, const uint8_t* data, const size_t* size, const std::wstring& fullPath)
{
    if (isDirectory)
    {
        createDirectoryTree (fullPath);
        return true;
    }
    return writeArrivingFile (data, *size, fullPath, [] (size_t) { return true; });
}

bool writeArrivingFile (const uint8_t* data, size_t size, const std::wstring& fullPath, const std::function<bool (size_t)>& ready)
{
    const std::wstring old = fullPath + L".old";
    const auto moveExistingAside = [&] {
        deletePlainFile (old);
        moveAside (fullPath, old);
    };

    EntryFile file;
    bool opened = file.create (fullPath);
    for (int retry = 0; ! opened && retry < kEntryRetries; ++retry)
    {
        moveExistingAside();
        opened = file.create (fullPath);
    }
    if (! opened)
        return false;

    // Large pieces as the bytes come in; an empty file is one empty write.
    enum class Outcome { Written, WriteFailed, NotArriving };
    const auto writeAll = [&] {
        size_t written = 0;
        do
        {
            const size_t end = std::min (size, written + kArrivingPiece);
            if (! ready (end))
                return Outcome::NotArriving;
            if (! file.writeAt (written, data + written, end - written))
                return Outcome::WriteFailed;
            written = end;
        } while (written < size);
        return Outcome::Written;
    };

    Outcome outcome = writeAll();
    for (int repeat = 0; outcome == Outcome::WriteFailed && repeat < kEntryRetries; ++repeat)
    {
        // Start over in a new file under the entry's own name, so that a success always leaves
        // exactly the entry's bytes there.
        file.close();
        moveExistingAside();
        outcome = file.create (fullPath) ? writeAll() : Outcome::WriteFailed;
    }
    file.close();
    return outcome == Outcome::Written;
}
