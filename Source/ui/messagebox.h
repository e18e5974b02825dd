#pragma once

// Modal warning boxes owned by the installer's window (Windows: MessageBoxW; Linux: the
// framework's alert window in the window's look, centred over it, with the same caption, text and
// buttons).

// A warning with an OK button.
void showWarningMessage (void* parentWindow, const wchar_t* caption, const wchar_t* text);

// A warning with Retry and Cancel; true if the user chose Retry.
bool askRetryOrCancel (void* parentWindow, const wchar_t* caption, const wchar_t* text);
