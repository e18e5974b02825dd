#pragma once

#include <string>

// The end of the user's session (sign-out, shutdown, a restart for updates) while the installer
// writes or replaces files would end it mid-copy. While files are written, the session is asked
// to wait, with the reason shown beside the window; the application refuses the session's end
// itself (installerApplication::systemRequestedQuit).
// Windows: a shutdown-block reason on the window. Linux: nothing is asked (the window takes part in
// no session management).
void askSessionToWait (void* nativeWindow, const std::wstring& reason);
void letSessionEnd (void* nativeWindow);
