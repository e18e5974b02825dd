#pragma once

#include <string>

// Where a Linux user's and the system's folders are, by the XDG base-directory rules. None of
// these is created here; paths have no trailing separator and are empty when unknown.
//
// The user's folders are the desktop user's (twdesktopaccount.h): this process's own by its
// environment; for a root run on behalf of a user, that user's home from the password database and
// the default folders below it (the environment is root's); none for a root run for nobody.

// $HOME, else the password database's home of the real user.
std::wstring twHomeFolder();

// $XDG_CONFIG_HOME, else ~/.config (the counterpart of the roaming application-data folder).
std::wstring twConfigHome();

// $XDG_DATA_HOME, else ~/.local/share (the counterpart of the local application-data folder).
std::wstring twDataHome();

// The user a root process runs for, as sudo or pkexec name it ($PKEXEC_UID, else $SUDO_UID): the
// user's id, and in variable (if given) the name of the variable that named it; -1 if none names a
// valid id (0, root, is returned as named).
long twInvokingUserId (const char** variable = nullptr);

// The data folder of this process's own account, whoever the desktop's user is: where the
// installer's log goes when no user is named.
std::wstring twOwnDataHome();

// A system-wide folder such as /opt or /etc/xdg/autostart. $TW_SYSTEM_ROOT, when it names an
// absolute folder, is put in front: a staging root for packagers and tests, so that they never
// write into the real system folders.
std::wstring twSystemFolder (const std::wstring& path);
