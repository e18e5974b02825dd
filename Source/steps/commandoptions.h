#pragma once

#include "commandline.h"

#include <optional>
#include <string>
#include <vector>

// What a run was asked for on its command line. Without arguments, or with "update" first, it is
// the interactive run or the product's unattended update, as always (whatever follows "update" is
// left alone, as it always was). Deployment tools add the switches below, in the convention of
// the platform's administrators:
// - Windows, the Windows Installer's (msiexec's display options and public properties), names in
//   any case, "/" or "-" before a switch: /quiet, /passive, /norestart, /log <file>, /?,
//   INSTALLDIR=<folder>, AUTOSTART=0|1, DESKTOPSHORTCUT=0|1, LAUNCH=0|1;
// - Linux, GNU's: --silent, --passive, --log=<file>, --help, --dir=<folder>, --no-autostart,
//   --no-desktop-link, --no-launch (a value may also follow as the next argument).
// The install choices need a silent run; the log may be asked for by any run but an update.
enum class RunKind
{
    Interactive,
    Update,
    Silent,             // no window, no question
    SilentWithProgress, // the installing view only, nothing to click; it closes itself
    Help,
    BadCommandLine
};

struct CommandOptions
{
    RunKind kind = RunKind::Interactive;
    std::wstring installDir;       // the chosen folder as given; empty: the recorded or default one
    std::optional<bool> autostart; // unset: as the recorded installation has it
    bool desktopLink = true;
    bool launch = true;   // the product started afterwards
    std::wstring logPath; // a second copy of the installer's log; empty: none
    std::wstring error;   // BadCommandLine: why, in one line naming the argument
};

// Reads the arguments (element 0 is the program's path) in the style.
CommandOptions parseCommandOptions (const std::vector<std::wstring>& arguments, SwitchStyle style);

// The switches, one a line, as help prints them.
std::wstring commandOptionsHelp (SwitchStyle style);
