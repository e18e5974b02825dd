#include "commandoptions.h"

#include "twstring.h"

#include <gtest/gtest.h>

namespace
{
struct Case
{
    const char* what;
    SwitchStyle style;
    std::vector<std::wstring> arguments; // after the program's path
    RunKind kind;
    std::wstring installDir = {};
    int autostart = -1; // -1 unset, else 0 or 1
    bool desktopLink = true;
    bool launch = true;
    std::wstring logPath = {};
    std::wstring errorNames = {}; // a text the error must hold
};

constexpr SwitchStyle kMsi = SwitchStyle::WindowsInstaller;
constexpr SwitchStyle kGnu = SwitchStyle::Gnu;
} // namespace

TEST (CommandOptions, EachSwitchIsReadOrRefusedWithItsReason)
{
    const Case cases[] = {
        { "no arguments", kMsi, {}, RunKind::Interactive },
        { "the updater's word, whatever follows", kMsi, { L"update", L"/bogus", L"x=y" }, RunKind::Update },
        { "the updater's word (Linux)", kGnu, { L"update", L"--bogus" }, RunKind::Update },
        { "update later is no update", kMsi, { L"/quiet", L"update" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"update" },
        { "silent, every choice",
          kMsi,
          { L"/QUIET", L"/norestart", L"InstallDir=D:\\Apps", L"AUTOSTART=0", L"DESKTOPSHORTCUT=0", L"LAUNCH=0", L"/log", L"C:\\l.txt" },
          RunKind::Silent,
          L"D:\\Apps",
          0,
          false,
          false,
          L"C:\\l.txt" },
        { "dash and msiexec's short forms", kMsi, { L"-qn", L"AUTOSTART=1" }, RunKind::Silent, {}, 1 },
        { "with progress", kMsi, { L"/passive", L"INSTALLDIR=C:\\a b" }, RunKind::SilentWithProgress, L"C:\\a b" },
        { "help wins", kMsi, { L"/quiet", L"/?" }, RunKind::Help },
        { "a log with the window", kMsi, { L"/log", L"C:\\l.txt" }, RunKind::Interactive, {}, -1, true, true, L"C:\\l.txt" },
        { "choices need a silent run", kMsi, { L"LAUNCH=0" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"/quiet" },
        { "unknown switch", kMsi, { L"/S" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"/S" },
        { "unknown property", kMsi, { L"/quiet", L"TARGETDIR=C:\\x" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"TARGETDIR" },
        { "a flag that is not 0 or 1", kMsi, { L"/quiet", L"AUTOSTART=no" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"AUTOSTART=no" },
        { "an empty folder", kMsi, { L"/quiet", L"INSTALLDIR=" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"INSTALLDIR" },
        { "a log without its file", kMsi, { L"/quiet", L"/log" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"/log" },
        { "two displays", kMsi, { L"/quiet", L"/passive" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"/passive" },
        { "a bare word", kMsi, { L"/quiet", L"C:\\Apps" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"C:\\Apps" },
        { "GNU, every choice",
          kGnu,
          { L"--silent", L"--dir=/opt/apps", L"--no-autostart", L"--no-desktop-link", L"--no-launch", L"--log", L"/tmp/l" },
          RunKind::Silent,
          L"/opt/apps",
          0,
          false,
          false,
          L"/tmp/l" },
        { "GNU, with progress and the folder apart",
          kGnu,
          { L"--passive", L"--dir", L"/srv/x", L"--log=/tmp/l" },
          RunKind::SilentWithProgress,
          L"/srv/x",
          -1,
          true,
          true,
          L"/tmp/l" },
        { "GNU help", kGnu, { L"-h" }, RunKind::Help },
        { "GNU unknown", kGnu, { L"--quiet" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"--quiet" },
        { "GNU value on a flag", kGnu, { L"--silent=1" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"--silent" },
        { "GNU choices need a silent run", kGnu, { L"--no-launch" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"--silent" },
        { "Windows switches on Linux", kGnu, { L"/quiet" }, RunKind::BadCommandLine, {}, -1, true, true, {}, L"/quiet" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<std::wstring> arguments { L"setup" };
        arguments.insert (arguments.end(), c.arguments.begin(), c.arguments.end());
        const CommandOptions options = parseCommandOptions (arguments, c.style);
        EXPECT_EQ (options.kind, c.kind) << toUtf8 (options.error);
        if (c.kind == RunKind::BadCommandLine)
        {
            EXPECT_NE (options.error.find (c.errorNames), std::wstring::npos) << toUtf8 (options.error);
            EXPECT_EQ (options.error.find (L'\n'), std::wstring::npos) << "one line";
            continue;
        }
        EXPECT_EQ (options.installDir, c.installDir);
        EXPECT_EQ (options.autostart.has_value() ? (*options.autostart ? 1 : 0) : -1, c.autostart);
        EXPECT_EQ (options.desktopLink, c.desktopLink);
        EXPECT_EQ (options.launch, c.launch);
        EXPECT_EQ (options.logPath, c.logPath);
    }
}

TEST (CommandOptions, TheHelpNamesEverySwitch)
{
    for (const wchar_t* name :
         { L"/quiet", L"/passive", L"/norestart", L"/log", L"INSTALLDIR=", L"AUTOSTART=", L"DESKTOPSHORTCUT=", L"LAUNCH=", L"/?", L"1603" })
        EXPECT_NE (commandOptionsHelp (kMsi).find (name), std::wstring::npos) << toUtf8 (name);
    for (const wchar_t* name :
         { L"--silent", L"--passive", L"--log=", L"--dir=", L"--no-autostart", L"--no-desktop-link", L"--no-launch", L"--help" })
        EXPECT_NE (commandOptionsHelp (kGnu).find (name), std::wstring::npos) << toUtf8 (name);
}
