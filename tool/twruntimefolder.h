#pragma once

#include <string>

// Linux: the folder for the session's named objects (lock files, sockets), one per account, so
// that no account's objects ever stand in another's way, and the same for a root run on behalf of
// a user as for that user's own runs:
// - the process's own account: $XDG_RUNTIME_DIR;
// - otherwise, and for the desktop user of a root run (twdesktopaccount.h): /run/user/<uid> when it
//   is that account's own folder (what the login manager makes and $XDG_RUNTIME_DIR names);
// - else a folder of the account's own in /tmp, "Brannock-runtime-<uid>", mode 0700, made as the
//   account when missing.
// A name becomes a file name there with every character outside [A-Za-z0-9._-] replaced by "_",
// so no name can point outside the folder.
std::wstring twRuntimeFolder();
std::wstring twRuntimeFilePath (const std::wstring& name, const std::wstring& suffix);
