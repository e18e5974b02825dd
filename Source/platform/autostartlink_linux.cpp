#include "autostartlink.h"

#include "productfacts.h"
#include "shellfolders.h"
#include "shelllink.h"
#include "twpath.h"
#include "twstring.h"
#include "twuserfolders.h"

#include <cerrno>
#include <unistd.h>

namespace
{
std::wstring autostartFolder()
{
    const std::wstring config = twConfigHome();
    return config.empty() ? std::wstring() : config + L"/autostart";
}

std::wstring autostartLinkPath (const std::wstring& folder)
{
    return joinPath (folder, product::kDesktopName + std::wstring (kShortcutSuffix));
}
} // namespace

int writeAutostartLink (const std::wstring& target, const std::wstring& arguments, const std::wstring& description,
                        const std::wstring& iconPath)
{
    const std::wstring folder = autostartFolder();
    if (folder.empty())
        return -ENOENT;
    const int made = ensureDirectory (folder);
    if (made > 1)
        return -made;
    return createShortcut (target, arguments, autostartLinkPath (folder), description, L"", iconPath);
}

int removeAutostartLink()
{
    const std::wstring folder = autostartFolder();
    if (folder.empty())
        return 0;
    if (::unlink (toUtf8 (autostartLinkPath (folder)).c_str()) != 0 && errno != ENOENT)
        return -errno;
    return 0;
}
