#pragma once

#include <string>

// Starting what the user works with (the installed product, the browser for a web page) from an
// installer that may run with raised rights: the product and the web content it shows must never
// run with them, nor as the administrator whose password a standard user typed to elevate.

// Starts the program at the full path (in its own folder, without arguments) or opens the web
// address with the user's browser, as the desktop's user:
// - Windows: through the shell of the interactive session (the desktop's own ShellExecute, reached
//   through its shell windows), which runs with the signed-in user's own rights; not at all when
//   no desktop shell runs.
// - Linux: run as root for a user (sudo or pkexec name them), as that user; as root for nobody,
//   not at all; otherwise as this process's own user.
// False if nothing was started; the reason is logged.
bool startAsDesktopUser (const std::wstring& programOrAddress);
