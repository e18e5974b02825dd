#include "commandline.h"

#include "productfacts.h"
#include "twstring.h"

#include <windows.h>
#include <shellapi.h>

std::vector<std::wstring> commandLineArguments()
{
    std::vector<std::wstring> arguments;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW (GetCommandLineW(), &count);
    if (list == nullptr)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments.emplace_back (list[i]);
    LocalFree (list);
    return arguments;
}

const SwitchStyle kSwitchStyle = SwitchStyle::WindowsInstaller;

int exitCodeOf (RunOutcome outcome)
{
    switch (outcome)
    {
        case RunOutcome::Success: return 0;
        case RunOutcome::Cancelled: return 1602;           // ERROR_INSTALL_USEREXIT
        case RunOutcome::Failed: return 1603;              // ERROR_INSTALL_FAILURE
        case RunOutcome::AnotherInstallation: return 1618; // ERROR_INSTALL_ALREADY_RUNNING
        case RunOutcome::RestartNeeded: return 3010;       // ERROR_SUCCESS_REBOOT_REQUIRED
        case RunOutcome::BadCommandLine: return 1639;      // ERROR_INVALID_COMMAND_LINE
        case RunOutcome::ProductRunning: return 32;        // ERROR_SHARING_VIOLATION
    }
    return 1603;
}

void showCommandLineText (const std::wstring& text, bool isError, bool mayShowWindow)
{
    // A program of the window subsystem has no console of its own: it writes to the one it was
    // started from.
    if (AttachConsole (ATTACH_PARENT_PROCESS))
    {
        const HANDLE output = GetStdHandle (isError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
        std::wstring lines;
        for (const wchar_t c : text)
        {
            if (c == L'\n')
                lines += L'\r';
            lines += c;
        }
        DWORD written = 0;
        bool shown = output != nullptr && output != INVALID_HANDLE_VALUE
                     && WriteConsoleW (output, lines.c_str(), static_cast<DWORD> (lines.size()), &written, nullptr);
        // Redirected to a file or a pipe: the text as UTF-8.
        if (! shown && output != nullptr && output != INVALID_HANDLE_VALUE)
        {
            const std::string bytes = toUtf8 (lines);
            shown = WriteFile (output, bytes.data(), static_cast<DWORD> (bytes.size()), &written, nullptr) != FALSE;
        }
        FreeConsole();
        if (shown)
            return;
    }
    if (mayShowWindow)
        MessageBoxW (nullptr, text.c_str(), product::kDisplayName, MB_OK | (isError ? MB_ICONERROR : MB_ICONINFORMATION));
}
