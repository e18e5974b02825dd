/*
 * Shows the warnings as the system's own modal boxes, which hold the caller until the user
 * answers.
 */
#include "messagebox.h"

#include <windows.h>

void showWarningMessage (void* parentWindow, const wchar_t* caption, const wchar_t* text)
{
    MessageBoxW (static_cast<HWND> (parentWindow), text, caption, MB_ICONWARNING | MB_OK);
}

bool askRetryOrCancel (void* parentWindow, const wchar_t* caption, const wchar_t* text)
{
    // Escape and the box's close button return IDCANCEL as well, so they count as Cancel.
    return MessageBoxW (static_cast<HWND> (parentWindow), text, caption, MB_ICONWARNING | MB_RETRYCANCEL) != IDCANCEL;
}
