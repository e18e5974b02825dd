#include "shelllink.h"

#include "folderhandle.h"
#include "twpath.h"

int createShortcut (const std::wstring& target, const std::wstring& arguments, const std::wstring& linkPath, const std::wstring& description,
                    const std::wstring& workingDirectory, const std::wstring& iconPath)
{
    const size_t cut = linkPath.rfind (kTwPathSeparator);
    if (target.empty() || cut == std::wstring::npos || cut + 1 == linkPath.size())
        return -1;
    FolderHandle::Status status = FolderHandle::Status::Failed;
    const std::unique_ptr<FolderHandle> folder = FolderHandle::open (cut == 0 ? linkPath.substr (0, 1) : linkPath.substr (0, cut), status);
    if (folder == nullptr)
        return -1;
    return createShortcut (*folder, linkPath.substr (cut + 1), target, arguments, description, workingDirectory, iconPath);
}
