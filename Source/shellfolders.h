#pragma once

#include <string>

// The shell's folders used by the finishing steps, asked of the platform each time. Each gives
// false (and leaves the path untouched) when the platform cannot supply the folder.

// The current user's desktop (not created). Linux: XDG_DESKTOP_DIR of user-dirs.dirs, else
// ~/Desktop, when it exists.
bool desktopFolder (std::wstring& path);

// The current user's start-menu programs folder (not created). Linux: $XDG_DATA_HOME/applications,
// which the menus read even before it exists.
bool programsFolder (std::wstring& path);

// The all-users startup folder (not created). Linux: /etc/xdg/autostart.
bool commonStartupFolder (std::wstring& path);

// The current user's roaming application-data folder, created if missing. Linux: $XDG_CONFIG_HOME.
bool roamingDataFolder (std::wstring& path);

// The file-name suffix of shell links: ".lnk" on Windows, ".desktop" on Linux.
extern const wchar_t* const kShortcutSuffix;
