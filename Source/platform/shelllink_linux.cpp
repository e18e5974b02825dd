#include "shelllink.h"

#include "folderhandle.h"
#include "twstring.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A link is a freedesktop .desktop entry. The target is written as one quoted argument of Exec,
// escaped the way desktop entries require, so that no character of a path
// (a blank, a quote, "$", "`", "%") can change the command a launcher runs.
namespace
{
// Escapes of every string value ("\\", "\n", "\t", "\r", and "\s" for a leading blank).
std::string escapeValue (const std::string& text)
{
    std::string escaped;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        switch (c)
        {
            case '\\': escaped += "\\\\"; break;
            case '\n': escaped += "\\n"; break;
            case '\t': escaped += "\\t"; break;
            case '\r': escaped += "\\r"; break;
            case ' ': escaped += i == 0 ? "\\s" : " "; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}

std::string unescapeValue (const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            plain += text[i];
            continue;
        }
        switch (text[++i])
        {
            case 's': plain += ' '; break;
            case 'n': plain += '\n'; break;
            case 't': plain += '\t'; break;
            case 'r': plain += '\r'; break;
            default: plain += text[i]; break;
        }
    }
    return plain;
}

// "%" introduces a field code in Exec; a literal one is doubled.
std::string doublePercent (const std::string& text)
{
    std::string doubled;
    for (const char c : text)
    {
        doubled += c;
        if (c == '%')
            doubled += '%';
    }
    return doubled;
}

// One quoted Exec argument: inside double quotes, '"', '`', '$' and '\' take a backslash.
std::string quotedArgument (const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The first argument of an Exec value (already unescaped as a string value).
bool firstArgument (const std::string& exec, std::string& argument)
{
    argument.clear();
    size_t i = 0;
    if (exec.empty())
        return false;
    if (exec[0] == '"')
    {
        for (i = 1; i < exec.size() && exec[i] != '"'; ++i)
        {
            if (exec[i] == '\\' && i + 1 < exec.size())
                ++i;
            argument += exec[i];
        }
        if (i == exec.size())
            return false; // no closing quote
    }
    else
    {
        for (; i < exec.size() && exec[i] != ' ' && exec[i] != '\t'; ++i)
            argument += exec[i];
    }

    std::string plain;
    for (size_t j = 0; j < argument.size(); ++j)
    {
        plain += argument[j];
        if (argument[j] == '%' && j + 1 < argument.size() && argument[j + 1] == '%')
            ++j;
    }
    argument = plain;
    return ! argument.empty();
}

} // namespace

int createShortcut (const FolderHandle& folder, const std::wstring& name, const std::wstring& target, const std::wstring& arguments,
                    const std::wstring& description, const std::wstring& workingDirectory, const std::wstring& iconPath)
{
    if (target.empty() || name.empty())
        return -EINVAL;

    std::string exec = doublePercent (quotedArgument (toUtf8 (target)));
    if (! arguments.empty())
        exec += " " + doublePercent (toUtf8 (arguments));

    std::string entry = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    const std::string shown = description.empty() ? toUtf8 (target.substr (target.rfind (L'/') + 1)) : toUtf8 (description);
    // No Comment: it would repeat the Name, which launchers show already and checkers warn of.
    entry += "Name=" + escapeValue (shown) + "\n";
    entry += "Exec=" + escapeValue (exec) + "\n";
    if (! workingDirectory.empty())
        entry += "Path=" + escapeValue (toUtf8 (workingDirectory)) + "\n";
    if (! iconPath.empty())
        entry += "Icon=" + escapeValue (toUtf8 (iconPath)) + "\n";
    entry += "Terminal=false\n";

    // Desktop launchers run only entries marked executable.
    if (! folder.writeFile (name, entry.data(), entry.size(), true))
        return -static_cast<int> (FolderHandle::lastError());
    return 0;
}

int resolveShortcut (const std::wstring& linkPath, std::wstring& target)
{
    std::ifstream in (toUtf8 (linkPath), std::ios::binary);
    if (! in)
        return -ENOENT;

    std::string line;
    bool inMainGroup = false;
    while (std::getline (in, line))
    {
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        if (! line.empty() && line[0] == '[')
        {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (! inMainGroup || line.compare (0, 4, "Exec") != 0)
            continue;
        size_t equals = 4;
        while (equals < line.size() && line[equals] == ' ')
            ++equals;
        if (equals == line.size() || line[equals] != '=')
            continue;
        size_t value = equals + 1;
        while (value < line.size() && line[value] == ' ')
            ++value;

        std::string argument;
        if (! firstArgument (unescapeValue (line.substr (value)), argument))
            return -EINVAL;
        target = utf8ToWide (argument);
        return 0;
    }
    return -EINVAL;
}

void notifyShellChange (ShellChange, const std::wstring&) {}
