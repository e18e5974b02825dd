#pragma once

#include <string>
#include <vector>

// The process's command line as the platform splits it, element 0 being the executable's path
// (Windows: CommandLineToArgvW on GetCommandLineW; Linux: the process's own argument list).
std::vector<std::wstring> commandLineArguments();

// The convention the platform's administrators know for an installer's switches: the Windows
// Installer's on Windows (/quiet, NAME=value), GNU's on Linux (--silent, --dir=...).
enum class SwitchStyle
{
    WindowsInstaller,
    Gnu
};
extern const SwitchStyle kSwitchStyle;

// How a run ended, as deployment tools read it from the exit code.
enum class RunOutcome
{
    Success,
    Cancelled,           // by the user
    Failed,              // damaged package, copy failed, disk full, directory refused
    AnotherInstallation, // another installer runs
    RestartNeeded,       // installed; a file in use is left for deletion at the next restart
    BadCommandLine,
    ProductRunning // the product runs and did not exit when asked (a silent run)
};

// The exit code of the outcome: the Windows Installer's codes on Windows (0, 1602, 1603, 1618,
// 3010, 1639; 32, the sharing violation, for a product that will not exit); small distinct codes
// on Linux, whose exit statuses have eight bits (0, 3, 1, 4, 0, 2, 5: a Linux run never leaves a
// file for a restart).
int exitCodeOf (RunOutcome outcome);

// Text for the person who started the installer from a command line (its help, or why a command
// line was refused): Windows writes it to the console the installer was started from, if any,
// else shows it in a message box when a window may be shown; Linux writes it to standard output
// (help) or standard error.
void showCommandLineText (const std::wstring& text, bool isError, bool mayShowWindow);
