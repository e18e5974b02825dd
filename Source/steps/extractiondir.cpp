#include "extractiondir.h"

#include "filesystem.h"
#include "folderhandle.h"
#include "privatefolder.h"
#include "productfacts.h"
#include "shellfolders.h"
#include "twlog.h"
#include "twpath.h"

#include <cstdio>
#include <ctime>
#include <cwctype>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
std::wstring extractMiddle (const std::wstring& productWord)
{
    return L"Install-" + productWord;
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

std::wstring createExtractDir (const std::wstring& productWord)
{
    const std::wstring base = tempFolderPath();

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
        auto folder = PrivateFolder::make (base, extractMiddle (productWord), leaf, outcome, error);
        if (folder != nullptr)
        {
            const std::wstring path = folder->path();
            std::lock_guard<std::mutex> lock (heldMutex);
            held.push_back (std::move (folder));
            return path;
        }
        if (outcome == PrivateFolder::Outcome::NameTaken)
            continue;
        TWLOG (product::kLogModule) << (outcome == PrivateFolder::Outcome::Refused ? L"extraction folder refused (a link or another owner on its way): "
                                                                                    : L"extraction folder not made: ")
                                    << joinPath (extractParent (productWord), leaf) << twLastError << error;
        return {};
    }
    TWLOG (product::kLogModule) << L"every extraction folder name drawn exists already in " << extractParent (productWord);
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
    // Through the folder above it, as the earlier ones go: its name there is in a folder of the
    // user's.
    FolderHandle::Status status = FolderHandle::Status::Failed;
    const size_t separator = path.rfind (kTwPathSeparator);
    const auto parent = separator != std::wstring::npos ? FolderHandle::open (path.substr (0, separator), status) : nullptr;
    if (parent == nullptr || ! parent->removeTree (path.substr (separator + 1)))
        TWLOG (product::kLogModule) << L"extraction folder not removed: " << path << twLastError << FolderHandle::lastError();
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
    // system's administrators').
    FolderHandle::Status status = FolderHandle::Status::Failed;
    const auto parent = FolderHandle::open (extractParent (productWord), status);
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
}
