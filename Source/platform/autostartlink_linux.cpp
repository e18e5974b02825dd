#include "autostartlink.h"

#include "folderhandle.h"
#include "productfacts.h"
#include "shellfolders.h"
#include "shelllink.h"
#include "twdesktopaccount.h"
#include "twpath.h"
#include "twstring.h"
#include "twuserfolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace
{
// The user's autostart folder, reached through the configuration folder's handle: run as root in
// a user's folders, a link planted on the way is never followed. The folder is the desktop user's,
// and the callers work in it as that user.
std::unique_ptr<FolderHandle> autostartFolder (bool make, FolderHandle::Status& status)
{
    const std::wstring config = twConfigHome();
    // Set beforehand so that an empty configuration path, for which nothing is opened, reaches the
    // callers as a missing folder.
    status = FolderHandle::Status::Missing;
    return config.empty() ? nullptr : FolderHandle::openBelow (config, L"autostart", make, status);
}

std::wstring autostartLinkName()
{
    return product::kDesktopName + std::wstring (kShortcutSuffix);
}
} // namespace

int writeAutostartLink (const std::wstring& target, const std::wstring& arguments, const std::wstring& description, const std::wstring& iconPath)
{
    const TwAsDesktopUser asUser;
    FolderHandle::Status status = FolderHandle::Status::Failed;
    const std::unique_ptr<FolderHandle> folder = autostartFolder (true, status);
    if (folder == nullptr)
        return status == FolderHandle::Status::Missing ? -ENOENT : -static_cast<int> (std::max<uint32_t> (FolderHandle::lastError(), 1));
    return createShortcut (*folder, autostartLinkName(), target, arguments, description, L"", iconPath);
}

int removeAutostartLink()
{
    const TwAsDesktopUser asUser;
    FolderHandle::Status status = FolderHandle::Status::Failed;
    const std::unique_ptr<FolderHandle> folder = autostartFolder (false, status);
    if (folder == nullptr)
        return status == FolderHandle::Status::Missing ? 0 : -static_cast<int> (std::max<uint32_t> (FolderHandle::lastError(), 1));
    if (! folder->removeFile (autostartLinkName()) && FolderHandle::lastError() != ENOENT)
        return -static_cast<int> (FolderHandle::lastError());
    return 0;
}

bool autostartLinkPresent()
{
    const TwAsDesktopUser asUser;
    FolderHandle::Status status = FolderHandle::Status::Failed;
    const std::unique_ptr<FolderHandle> folder = autostartFolder (false, status);
    return folder != nullptr && folder->kindOf (autostartLinkName()) == FolderHandle::Kind::File;
}
