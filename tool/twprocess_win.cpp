/*
 * Starts a program through CreateProcessW, passing the path both as the module to run and, quoted,
 * as the first word of the command line, so blanks in it do not split it.
 */
#include "twprocess.h"

#include <vector>
#include <windows.h>

bool launchProcess (const std::wstring& executablePath, const std::wstring& arguments)
{
    const size_t separator = executablePath.rfind (L'\\');
    const std::wstring workingDirectory = separator == std::wstring::npos ? std::wstring() : executablePath.substr (0, separator);

    // CreateProcessW may write into the command line, so it gets its own buffer.
    const std::wstring commandLine = L"\"" + executablePath + L"\" " + arguments;
    std::vector<wchar_t> buffer (commandLine.begin(), commandLine.end());
    buffer.push_back (L'\0');

    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process {};
    // Handles are not inherited, and a null folder means the child starts in the caller's current
    // one.
    const BOOL created = CreateProcessW (executablePath.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                         workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &process);
    if (! created)
        return false;

    // Closing the handles does not end the process; it only gives up this side's references, which
    // would otherwise leak.
    CloseHandle (process.hThread);
    CloseHandle (process.hProcess);
    return true;
}
