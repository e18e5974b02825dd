#include "commandoptions.h"

#include <cwctype>

namespace
{
std::wstring lowered (std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t> (std::towlower (c));
    return text;
}

bool isSilent (RunKind kind)
{
    return kind == RunKind::Silent || kind == RunKind::SilentWithProgress;
}

// Reads the switches into the options; false (with the error set) at the first it cannot take.
class Reader
{
public:
    Reader (const std::vector<std::wstring>& arguments, CommandOptions& options) : arguments_ (arguments), options_ (options) {}

    bool fail (const std::wstring& why)
    {
        options_.kind = RunKind::BadCommandLine;
        options_.error = why;
        return false;
    }

    // The display: silent or with progress, once.
    bool display (RunKind kind, const std::wstring& given)
    {
        if (isSilent (options_.kind) && options_.kind != kind)
            return fail (given + L": only one of the silent switches may be given");
        options_.kind = kind;
        return true;
    }

    // The value of a switch: after "=" in the argument, else the next argument.
    bool value (size_t& index, const std::wstring& given, size_t equals, std::wstring& result)
    {
        if (equals != std::wstring::npos)
            result = arguments_[index].substr (equals + 1);
        else if (index + 1 < arguments_.size())
            result = arguments_[++index];
        else
            return fail (given + L" needs a value");
        return ! result.empty() || fail (given + L" needs a value");
    }

    bool flag (const std::wstring& name, const std::wstring& text, bool& result)
    {
        if (text != L"0" && text != L"1")
            return fail (name + L"=" + text + L": the value is 0 or 1");
        result = text == L"1";
        return true;
    }

    const std::vector<std::wstring>& arguments_;
    CommandOptions& options_;
    bool choices_ = false; // an install choice was given
};

bool readWindowsInstaller (Reader& reader, size_t& index)
{
    const std::wstring& argument = reader.arguments_[index];
    CommandOptions& options = reader.options_;
    if (argument.size() > 1 && (argument[0] == L'/' || argument[0] == L'-'))
    {
        const std::wstring name = lowered (argument.substr (1));
        if (name == L"quiet" || name == L"qn")
            return reader.display (RunKind::Silent, argument);
        if (name == L"passive" || name == L"qb-!" || name == L"qb!-")
            return reader.display (RunKind::SilentWithProgress, argument);
        if (name == L"norestart")
            return true; // the installer never restarts the machine
        if (name == L"log" || name == L"l*v" || name == L"l*")
            return reader.value (index, argument, std::wstring::npos, options.logPath);
        if (name == L"?" || name == L"help" || name == L"h")
        {
            options.kind = RunKind::Help;
            return true;
        }
        return reader.fail (L"unknown switch: " + argument);
    }
    const size_t equals = argument.find (L'=');
    if (equals == std::wstring::npos || equals == 0)
        return reader.fail (L"unknown argument: " + argument);
    const std::wstring name = lowered (argument.substr (0, equals));
    const std::wstring text = argument.substr (equals + 1);
    reader.choices_ = true;
    if (name == L"installdir")
        return reader.value (index, argument.substr (0, equals), equals, options.installDir);
    bool on = true;
    if (name == L"autostart")
    {
        if (! reader.flag (argument.substr (0, equals), text, on))
            return false;
        options.autostart = on;
        return true;
    }
    if (name == L"desktopshortcut")
        return reader.flag (argument.substr (0, equals), text, options.desktopLink);
    if (name == L"launch")
        return reader.flag (argument.substr (0, equals), text, options.launch);
    return reader.fail (L"unknown property: " + argument.substr (0, equals));
}

bool readGnu (Reader& reader, size_t& index)
{
    const std::wstring& argument = reader.arguments_[index];
    CommandOptions& options = reader.options_;
    if (argument == L"-h" || argument == L"--help")
    {
        options.kind = RunKind::Help;
        return true;
    }
    if (argument.compare (0, 2, L"--") != 0 || argument.size() == 2)
        return reader.fail (L"unknown argument: " + argument);
    const size_t equals = argument.find (L'=');
    const std::wstring name = argument.substr (0, equals);
    const bool takesValue = name == L"--log" || name == L"--dir";
    if (equals != std::wstring::npos && ! takesValue)
        return reader.fail (name + L" takes no value");
    if (name == L"--silent")
        return reader.display (RunKind::Silent, name);
    if (name == L"--passive")
        return reader.display (RunKind::SilentWithProgress, name);
    if (name == L"--log")
        return reader.value (index, name, equals, options.logPath);
    reader.choices_ = true;
    if (name == L"--dir")
        return reader.value (index, name, equals, options.installDir);
    if (name == L"--no-autostart")
        options.autostart = false;
    else if (name == L"--no-desktop-link")
        options.desktopLink = false;
    else if (name == L"--no-launch")
        options.launch = false;
    else
        return reader.fail (L"unknown switch: " + name);
    return true;
}
} // namespace

CommandOptions parseCommandOptions (const std::vector<std::wstring>& arguments, SwitchStyle style)
{
    CommandOptions options;
    // The product's updater's word, and what followed it, as always.
    if (arguments.size() >= 2 && arguments[1] == L"update")
    {
        options.kind = RunKind::Update;
        return options;
    }
    Reader reader (arguments, options);
    for (size_t index = 1; index < arguments.size(); ++index)
        if (! (style == SwitchStyle::WindowsInstaller ? readWindowsInstaller (reader, index) : readGnu (reader, index)))
            return options;
    if (options.kind == RunKind::Help)
        return options;
    if (reader.choices_ && ! isSilent (options.kind))
    {
        reader.fail (style == SwitchStyle::WindowsInstaller ? L"the install choices need /quiet or /passive"
                                                            : L"the install choices need --silent or --passive");
        return options;
    }
    return options;
}

std::wstring commandOptionsHelp (SwitchStyle style)
{
    if (style == SwitchStyle::WindowsInstaller)
        return L"Usage: setup [/quiet | /passive] [/norestart] [/log <file>] [INSTALLDIR=<folder>] [AUTOSTART=0|1]\n"
               L"             [DESKTOPSHORTCUT=0|1] [LAUNCH=0|1]\n"
               L"  /quiet               install without any window or question\n"
               L"  /passive             show the progress only; nothing to click, the window closes itself\n"
               L"  /norestart           accepted; the installer never restarts the machine\n"
               L"  /log <file>          write the installer's log to the file as well\n"
               L"  INSTALLDIR=<folder>  install below the folder (the company and product folders are added)\n"
               L"  AUTOSTART=0|1        start the product when the user signs in, or not\n"
               L"  DESKTOPSHORTCUT=0    no desktop link\n"
               L"  LAUNCH=0             do not start the product afterwards\n"
               L"  /?                   this help\n"
               L"Exit codes: 0 success, 1602 cancelled, 1603 failed, 1618 another installation runs,\n"
               L"3010 success, restart needed, 1639 bad command line, 32 the product runs and will not exit.\n";
    return L"Usage: setup [--silent | --passive] [--log=FILE] [--dir=FOLDER] [--no-autostart] [--no-desktop-link]\n"
           L"             [--no-launch]\n"
           L"  --silent           install without any window or question\n"
           L"  --passive          show the progress only; nothing to click, the window closes itself\n"
           L"  --log=FILE         write the installer's log to the file as well\n"
           L"  --dir=FOLDER       install below the folder (the company and product folders are added)\n"
           L"  --no-autostart     do not start the product when the user logs in\n"
           L"  --no-desktop-link  no desktop link\n"
           L"  --no-launch        do not start the product afterwards\n"
           L"  -h, --help         this help\n"
           L"Exit status: 0 success, 1 failed, 2 bad command line, 3 cancelled, 4 another installation runs,\n"
           L"5 the product runs and will not exit.\n";
}
