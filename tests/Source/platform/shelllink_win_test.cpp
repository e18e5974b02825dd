#include "shelllink.h"

#include "testsupport.h"
#include "twpath.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include <windows.h>
#include <shlobj.h>

namespace
{
constexpr UINT kChangeMessage = WM_APP + 7;
// Filled by the window procedure and read by announcedWithin on the same thread, so it needs no
// lock. Entries stay, and the event code tells creation from deletion.
std::vector<std::pair<LONG, std::wstring>> announced;

LRESULT CALLBACK receiveChanges (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kChangeMessage)
        return DefWindowProcW (window, message, wParam, lParam);
    PIDLIST_ABSOLUTE* items = nullptr;
    LONG event = 0;
    // With the new delivery the message carries a handle and a process id, not the items
    // themselves. These are valid only between lock and unlock, so the path is copied before the
    // release.
    if (const HANDLE lock = SHChangeNotification_Lock (reinterpret_cast<HANDLE> (wParam), static_cast<DWORD> (lParam), &items, &event))
    {
        wchar_t path[MAX_PATH] = {};
        if (items != nullptr && items[0] != nullptr)
            SHGetPathFromIDListW (items[0], path);
        announced.emplace_back (event, path);
        SHChangeNotification_Unlock (lock);
    }
    return 0;
}

// Pumps the window's messages until the shell has announced the event for the path, or 5 s pass.
bool announcedWithin (LONG event, const std::wstring& path)
{
    for (int poll = 0; poll < 100; ++poll)
    {
        // Notifications arrive as window messages, so without this pumping the list would never
        // grow.
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW (&message);
        for (const auto& [seenEvent, seenPath] : announced)
            if (seenEvent == event && lstrcmpiW (seenPath.c_str(), path.c_str()) == 0)
                return true;
        Sleep (50);
    }
    return false;
}
} // namespace

TEST (ShellLinkWindows, LinksMadeAndRemovedAreAnnouncedToTheShell)
{
    testsupport::TempDir folder;
    CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED);

    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = receiveChanges;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = L"TwShellChangeWatcher";
    RegisterClassW (&windowClass);
    const HWND window = CreateWindowW (windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE (window, nullptr);

    PIDLIST_ABSOLUTE watched = ILCreateFromPathW (folder.path().c_str());
    ASSERT_NE (watched, nullptr);
    SHChangeNotifyEntry entry { watched, TRUE };
    const ULONG registration = SHChangeNotifyRegister (window, SHCNRF_ShellLevel | SHCNRF_NewDelivery, SHCNE_CREATE | SHCNE_DELETE, kChangeMessage, 1,
                                                       &entry);
    ASSERT_NE (registration, 0u);

    const std::wstring link = folder / L"Varnholt.lnk";
    ASSERT_GE (createShortcut (testsupport::helperProgram (L"args_probe"), L"", link, L"Varnholt", folder.path(), L""), 0);
    EXPECT_TRUE (announcedWithin (SHCNE_CREATE, link)) << "the new link was not announced";

    ASSERT_TRUE (DeleteFileW (link.c_str()));
    notifyShellChange (ShellChange::Deleted, link);
    EXPECT_TRUE (announcedWithin (SHCNE_DELETE, link)) << "the removed link was not announced";

    SHChangeNotifyDeregister (registration);
    ILFree (watched);
    DestroyWindow (window);
    CoUninitialize();
}
