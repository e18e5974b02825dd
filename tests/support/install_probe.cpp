// What an installation left in the shell, for the end-to-end scripts:
//   install_probe link desktop|startmenu|pin   the link's fields, one "name=value" line each, or
//                                              "missing" if there is no such link; on Linux also
//                                              "autostart", the desktop's autostart entry
//   install_probe delete-link desktop|...      deletes that link, as a user would
//   install_probe pin-to <target>              pins the browser as a user would (the taskbar link)
//   install_probe clear                        removes every record and link of an installation
//   install_probe end-session                  (Windows) asks the installer's window whether the
//                                              session may end, as the system does at sign-out:
//                                              prints "refused" or "allowed" (exit 0), or exits 4
//                                              if there is no such window
//   install_probe parent-of <program name>     (Windows) the program name of the process that
//                                              started the running program of that name, or
//                                              exits 4 if none runs
//   install_probe hold <file>                  (Windows) opens the file sharing nothing, as a
//                                              program that keeps it open would, prints "held"
//                                              and keeps it so until ended
//   install_probe exit-code-of <program> [arguments...]
//                                              (Windows) runs the program, waits for it and prints
//                                              its whole exit code (Wine gives the script only its
//                                              lowest eight bits)
// Output is UTF-8 in the platform's own paths.
#include "records.h"
#include "shellfolders.h"
#include "shelllink.h"
#include "twpath.h"
#include "twstring.h"

#include <cstdio>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#include <shellapi.h>
#include <tlhelp32.h>
#endif

namespace
{
std::wstring below (std::wstring folder, std::initializer_list<std::wstring> names)
{
    for (const auto& name : names)
        folder += kTwPathSeparator + name;
    return folder;
}

std::wstring linkPath (const std::wstring& which)
{
    std::wstring folder;
    if (which == L"desktop" && desktopFolder (folder))
        return below (folder, { std::wstring (L"Varnholt") + kShortcutSuffix });
    if (which == L"startmenu" && programsFolder (folder))
        return below (folder, { L"Brannock", L"Tarnwick", std::wstring (L"Varnholt") + kShortcutSuffix });
    if (which == L"pin" && roamingDataFolder (folder))
        return below (folder, { L"Microsoft", L"Internet Explorer", L"Quick Launch", L"User Pinned", L"TaskBar",
                                std::wstring (L"TarnwickBrowser") + kShortcutSuffix });
    if (which == L"autostart")
        return testsupport::autostartLinkPath(); // empty on Windows, where the Run record is the entry
    return {};
}

void print (const char* name, const std::wstring& value)
{
    std::printf ("%s=%s\n", name, toUtf8 (value).c_str());
}

#if defined(_WIN32)
// The installer's window: a visible top-level window titled with the display name.
BOOL CALLBACK findInstallerWindow (HWND window, LPARAM found)
{
    wchar_t title[256] = {};
    GetWindowTextW (window, title, 256);
    if (IsWindowVisible (window) && std::wstring (title).find (L"Varnholt") != std::wstring::npos)
    {
        *reinterpret_cast<HWND*> (found) = window;
        return FALSE;
    }
    return TRUE;
}

int askToEndSession()
{
    HWND window = nullptr;
    EnumWindows (findInstallerWindow, reinterpret_cast<LPARAM> (&window));
    if (window == nullptr)
        return 4;
    DWORD_PTR answer = 1;
    if (! SendMessageTimeoutW (window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &answer))
        return 5;
    // A refused end is followed by word that the session goes on, as the system sends it.
    if (answer == 0)
        SendMessageTimeoutW (window, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, nullptr);
    std::printf ("%s\n", answer == 0 ? "refused" : "allowed");
    return 0;
}

int printParentOf (const std::wstring& program)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 5;
    std::vector<PROCESSENTRY32W> processes;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof (entry);
    for (BOOL more = Process32FirstW (snapshot, &entry); more; more = Process32NextW (snapshot, &entry))
        processes.push_back (entry);
    CloseHandle (snapshot);
    for (const auto& process : processes)
        if (lstrcmpiW (process.szExeFile, program.c_str()) == 0)
        {
            for (const auto& parent : processes)
                if (parent.th32ProcessID == process.th32ParentProcessID)
                {
                    print ("parent", parent.szExeFile);
                    return 0;
                }
            print ("parent", L"");
            return 0;
        }
    return 4;
}

int printExitCodeOf (const std::vector<std::wstring>& program)
{
    std::wstring commandLine;
    for (const std::wstring& argument : program)
        commandLine += (commandLine.empty() ? L"\"" : L" \"") + argument + L"\"";
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (! CreateProcessW (program[0].c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 4;
    WaitForSingleObject (process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess (process.hProcess, &code);
    CloseHandle (process.hThread);
    CloseHandle (process.hProcess);
    std::printf ("%lu\n", static_cast<unsigned long> (code));
    return 0;
}

int holdFile (const std::wstring& path)
{
    const HANDLE file = CreateFileW (path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    std::printf ("held\n");
    std::fflush (stdout);
    Sleep (INFINITE);
    return 0;
}
#endif
} // namespace

int main (int argc, char** argv)
{
    std::vector<std::wstring> arguments;
#if defined(_WIN32)
    (void) argv;
    int count = 0;
    wchar_t** list = CommandLineToArgvW (GetCommandLineW(), &count);
    for (int i = 0; i < count; ++i)
        arguments.emplace_back (list[i]);
    LocalFree (list);
#else
    for (int i = 0; i < argc; ++i)
        arguments.push_back (utf8ToWide (argv[i]));
#endif
    if (arguments.size() < 2)
        return 2;

    const std::wstring& command = arguments[1];
    if (command == L"clear")
    {
        testsupport::clearInstallState();
        return 0;
    }
#if defined(_WIN32)
    if (command == L"end-session")
        return askToEndSession();
    if (command == L"parent-of" && arguments.size() == 3)
        return printParentOf (arguments[2]);
    if (command == L"hold" && arguments.size() == 3)
        return holdFile (arguments[2]);
    if (command == L"exit-code-of" && arguments.size() >= 3)
        return printExitCodeOf (std::vector<std::wstring> (arguments.begin() + 2, arguments.end()));
#endif
    if (arguments.size() != 3)
        return 2;
    const std::wstring path = linkPath (command == L"pin-to" ? L"pin" : arguments[2]);
    if (path.empty())
        return 3;
    if (command == L"pin-to")
    {
        ensureDirectory (path.substr (0, path.rfind (kTwPathSeparator)));
        const std::wstring& target = arguments[2];
        return createShortcut (target, L"", path, L"Varnholt", target.substr (0, target.rfind (kTwPathSeparator)), target) >= 0 ? 0 : 1;
    }
    if (command == L"delete-link")
    {
        shellDeletePath (path);
        return pathExists (path) ? 1 : 0;
    }
    if (command != L"link")
        return 2;

    testsupport::LinkFields fields;
    if (! pathExists (path) || ! testsupport::readLink (path, fields))
    {
        std::printf ("missing\n");
        return 0;
    }
    print ("path", path);
    print ("target", fields.target);
    print ("arguments", fields.arguments);
    print ("description", fields.description);
    print ("workdir", fields.workingDirectory);
    print ("icon", fields.iconPath);
    return 0;
}
