/*
 * Clears what an installation leaves behind, registry records and desktop integration first, then
 * the links in each shell folder the platform can name.
 */
#include "records.h"

#include "registryrecords.h"
#include "shellfolders.h"
#include "twpath.h"

namespace testsupport
{
namespace
{
// Copies each name into the path during the call, so callers may pass c_str() of a temporary
// string.
std::wstring below (const std::wstring& folder, std::initializer_list<const wchar_t*> names)
{
    std::wstring path = folder;
    for (const wchar_t* name : names)
        path += kTwPathSeparator + std::wstring (name);
    return path;
}
} // namespace

void clearInstallState()
{
    clearRegistryRecords();
    clearDesktopIntegration();

    std::wstring folder;
    if (desktopFolder (folder))
        for (const wchar_t* word : { L"Varnholt", L"Tarnwick" })
            shellDeletePath (below (folder, { (std::wstring (word) + kShortcutSuffix).c_str() }));
    // Deletes the start-menu folder itself, not just a link in it.
    if (programsFolder (folder))
        shellDeletePath (below (folder, { L"Brannock" }));
    if (commonStartupFolder (folder))
        shellDeletePath (below (folder, { (std::wstring (L"Tarnwick") + kShortcutSuffix).c_str() }));
    if (roamingDataFolder (folder))
        shellDeletePath (below (folder, { L"Microsoft", L"Internet Explorer", L"Quick Launch", L"User Pinned", L"TaskBar",
                                          (std::wstring (L"TarnwickBrowser") + kShortcutSuffix).c_str() }));
}
} // namespace testsupport
