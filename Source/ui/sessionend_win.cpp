/*
 * Sets and clears the reason Windows shows while the window holds up a shutdown. Windows accepts
 * both calls only from the thread that created the window.
 */
#include "sessionend.h"

#include <windows.h>

void askSessionToWait (void* nativeWindow, const std::wstring& reason)
{
    if (nativeWindow != nullptr)
        ShutdownBlockReasonCreate (static_cast<HWND> (nativeWindow), reason.c_str());
}

void letSessionEnd (void* nativeWindow)
{
    if (nativeWindow != nullptr)
        ShutdownBlockReasonDestroy (static_cast<HWND> (nativeWindow));
}
