#pragma once

// Windows: the impersonation token of the desktop's user when it is another account than the
// process's (twdesktopaccount.h), else null: what the shell's folder look-ups take, so that they
// name that user's folders.
void* twDesktopUserToken();
