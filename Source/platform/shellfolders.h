#pragma once

#include <string>

// The system's and the shell's folders the installer works in, asked of the platform each time.
// (The local application-data and the installer's own data folder come from the foundation
// library, twpath.h.)

// The temporary folder, ending with a separator (Windows: GetTempPathW; Linux: $TMPDIR, else /tmp).
std::wstring tempFolderPath();

// The folder that payload entries under "TEMP" go to, without a trailing separator: the TEMP
// variable's folder (Windows; the temporary folder where it is unset or too long), the temporary
// folder (Linux, which has no TEMP convention).
std::wstring temporaryEntryFolder();

// The folder for installed programs (Windows: the 32-bit one, CSIDL_PROGRAM_FILESX86; Linux: /opt
// for root, else the user's data folder).
std::wstring programFilesPath();

// Whether a path lies below one of the system's programs folders, whose rights keep users from
// changing what they hold (Windows: the 64-bit and the 32-bit Program Files). Linux: below /opt or
// /usr, folders only root changes.
bool belowProgramsFolders (const std::wstring& path);

// The finishing steps' folders below give false (and leave the path untouched) when the platform
// cannot supply the folder. The user's folders are the desktop user's (twdesktopaccount.h): on
// Windows asked with that user's token when it is another account than the process's.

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
