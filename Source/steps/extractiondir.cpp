#include "extractiondir.h"

#include "filesystem.h"
#include "folderhandle.h"
#include "privatefolder.h"
#include "productfacts.h"
#include "shellfolders.h"
#include "twlog.h"
#include "twpath.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cwctype>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
// The folder between the temporary folder and the extraction folders: the account's own.
std::wstring extractMiddle (const std::wstring& productWord)
{
    return accountFolderName (tempFolderPath(), L"Install-" + productWord);
}

std::wstring extractParent (const std::wstring& productWord)
{
    return tempFolderPath() + extractMiddle (productWord);
}

// The folders made and still held by this process.
std::mutex heldMutex;
std::vector<std::unique_ptr<PrivateFolder>> held;

// A name taken by chance is drawn again; a few draws all taken means someone is planting them.
constexpr int kNameDraws = 8;
} // namespace

namespace
{
// A folder of this run's own in the temporary folder, for when the usual one's name is taken by
// something that is not this account's folder: "Install-<word>-<16 hexadecimal digits>".
std::wstring ownMiddle (const std::wstring& productWord, unsigned long long number)
{
    wchar_t suffix[24];
    std::swprintf (suffix, 24, L"-%016llx", number);
    return extractMiddle (productWord) + suffix;
}

// Whether a name ends as a run's own folder's does: "-" and 16 hexadecimal digits.
bool endsWithOwnNumber (const std::wstring& name)
{
    return name.size() > 17 && name[name.size() - 17] == L'-'
           && std::all_of (name.end() - 16, name.end(), [] (wchar_t c) { return std::iswxdigit (c) != 0; });
}

bool isOwnMiddle (const std::wstring& productWord, const std::wstring& name)
{
    const std::wstring prefix = extractMiddle (productWord) + L"-";
    return name.size() == prefix.size() + 16 && name.compare (0, prefix.size(), prefix) == 0 && endsWithOwnNumber (name);
}

// Removes the extraction folders in a folder of the temporary folder (through its handle), and
// the folder itself too if it was a run's own and is empty then.
void removeExtractDirsIn (const FolderHandle& temporary, const std::wstring& middle, bool ownMiddleToo)
{
    FolderHandle::Status status = FolderHandle::Status::Failed;
    const auto parent = temporary.child (middle, status);
    if (parent == nullptr)
        return;
    std::vector<std::wstring> earlier;
    parent->list ([&] (const std::wstring& name, FolderHandle::Kind kind) {
        if (kind == FolderHandle::Kind::Folder && isExtractDirName (name))
            earlier.push_back (name);
    });
    for (const std::wstring& folder : earlier)
    {
        if (! parent->ownedByTrustedAccount (folder))
            continue;
        if (! parent->removeTree (folder))
            TWLOG (product::kLogModule) << L"earlier extraction folder not removed: " << joinPath (parent->path(), folder) << twLastError
                                        << FolderHandle::lastError();
    }
    if (ownMiddleToo)
        temporary.removeEmptyFolder (middle);
}
} // namespace

std::wstring createExtractDir (const std::wstring& productWord)
{
    const std::wstring base = tempFolderPath();
    std::wstring middle = extractMiddle (productWord);

    for (int draw = 0; draw < kNameDraws; ++draw)
    {
        unsigned long long number = 0;
        if (! secureRandomBytes (&number, sizeof (number)))
        {
            TWLOG (product::kLogModule) << L"no random number for the extraction folder";
            return {};
        }
        wchar_t leaf[64];
        std::swprintf (leaf, 64, L"Install%lld0x%016llx", static_cast<long long> (std::time (nullptr)), number);

        PrivateFolder::Outcome outcome = PrivateFolder::Outcome::Failed;
        uint32_t error = 0;
        auto folder = PrivateFolder::make (base, middle, leaf, outcome, error);
        if (folder != nullptr)
        {
            const std::wstring path = folder->path();
            std::lock_guard<std::mutex> lock (heldMutex);
            held.push_back (std::move (folder));
            return path;
        }
        if (outcome == PrivateFolder::Outcome::NameTaken)
            continue;
        if (outcome == PrivateFolder::Outcome::Refused)
        {
            // A file, a link or another account's folder in the place of the folder between: it
            // is left as it is, and this run unpacks in a folder of its own beside it.
            TWLOG (product::kLogModule) << L"extraction folder refused (a link, a file or another owner on its way): "
                                        << joinPath (joinPath (base, middle), leaf) << twLastError << error;
            middle = ownMiddle (productWord, number);
            continue;
        }
        TWLOG (product::kLogModule) << L"extraction folder not made: " << joinPath (joinPath (base, middle), leaf) << twLastError << error;
        return {};
    }
    TWLOG (product::kLogModule) << L"every extraction folder name drawn exists already or is refused in " << extractParent (productWord);
    return {};
}

void removeExtractDir (const std::wstring& path)
{
    {
        std::lock_guard<std::mutex> lock (heldMutex);
        for (auto it = held.begin(); it != held.end(); ++it)
            if ((*it)->path() == path)
            {
                held.erase (it);
                break;
            }
    }
    // Through the folders above it, as the earlier ones go: its name is in a folder of the
    // user's. A folder of the run's own between goes with it.
    const size_t separator = path.rfind (kTwPathSeparator);
    const size_t above = separator != std::wstring::npos && separator > 0 ? path.rfind (kTwPathSeparator, separator - 1) : std::wstring::npos;
    FolderHandle::Status status = FolderHandle::Status::Failed;
    const auto temporary = above != std::wstring::npos ? FolderHandle::openFollowingLinks (path.substr (0, above), status) : nullptr;
    const std::wstring middle = above != std::wstring::npos ? path.substr (above + 1, separator - above - 1) : std::wstring();
    const auto parent = temporary != nullptr ? temporary->child (middle, status) : nullptr;
    if (parent == nullptr || ! parent->removeTree (path.substr (separator + 1)))
    {
        TWLOG (product::kLogModule) << L"extraction folder not removed: " << path << twLastError << FolderHandle::lastError();
        return;
    }
    if (endsWithOwnNumber (middle))
        temporary->removeEmptyFolder (middle);
}

bool isExtractDirName (const std::wstring& name)
{
    const std::wstring prefix = L"Install";
    if (name.compare (0, prefix.size(), prefix) != 0)
        return false;
    // "x" is no hexadecimal digit, so the last "0x" ends the number.
    const size_t marker = name.rfind (L"0x");
    if (marker == std::wstring::npos || marker < prefix.size())
        return false;
    const size_t hexDigits = name.size() - marker - 2;
    if (hexDigits < 4 || hexDigits > 16)
        return false;
    for (size_t i = marker + 2; i < name.size(); ++i)
        if (! std::iswxdigit (name[i]))
            return false;
    size_t i = prefix.size();
    if (i < marker && name[i] == L'-')
        ++i;
    if (i >= marker)
        return false;
    for (; i < marker; ++i)
        if (name[i] < L'0' || name[i] > L'9')
            return false;
    return true;
}

void removeEarlierExtractDirs (const std::wstring& productWord)
{
    // Each folder and everything in it through handles of the folders above, never following a
    // link that someone swapped in meanwhile; only folders of this account's own making (or the
    // system's administrators'). The folders of runs' own beside the usual one go too.
    FolderHandle::Status status = FolderHandle::Status::Failed;
    std::wstring base = tempFolderPath();
    if (base.size() > 1 && base.back() == kTwPathSeparator)
        base.pop_back();
    const auto temporary = FolderHandle::openFollowingLinks (base, status);
    if (temporary == nullptr)
        return;
    std::vector<std::wstring> own;
    temporary->list ([&] (const std::wstring& name, FolderHandle::Kind kind) {
        if (kind == FolderHandle::Kind::Folder && isOwnMiddle (productWord, name))
            own.push_back (name);
    });
    removeExtractDirsIn (*temporary, extractMiddle (productWord), false);
    for (const std::wstring& middle : own)
        if (temporary->ownedByTrustedAccount (middle))
            removeExtractDirsIn (*temporary, middle, true);
}
