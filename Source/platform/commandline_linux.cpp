#include "commandline.h"

#include "twstring.h"

#include <cstdio>
#include <fstream>
#include <iterator>

std::vector<std::wstring> commandLineArguments()
{
    std::ifstream in ("/proc/self/cmdline", std::ios::binary);
    const std::string all ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    std::vector<std::wstring> arguments;
    size_t start = 0;
    while (start < all.size())
    {
        // The bytes "a\0\0b\0" give "a", "" and "b": empty arguments are kept.
        const size_t end = all.find ('\0', start);
        arguments.push_back (utf8ToWide (all.substr (start, end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return arguments;
}

const SwitchStyle kSwitchStyle = SwitchStyle::Gnu;

int exitCodeOf (RunOutcome outcome)
{
    switch (outcome)
    {
        case RunOutcome::Success:
        case RunOutcome::RestartNeeded: return 0;
        case RunOutcome::Failed: return 1;
        case RunOutcome::BadCommandLine: return 2;
        case RunOutcome::Cancelled: return 3;
        case RunOutcome::AnotherInstallation: return 4;
        case RunOutcome::ProductRunning: return 5;
    }
    return 1;
}

void showCommandLineText (const std::wstring& text, bool isError, bool)
{
    std::FILE* const stream = isError ? stderr : stdout;
    std::fputs (toUtf8 (text).c_str(), stream);
    std::fflush (stream);
}
