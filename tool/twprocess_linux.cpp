/*
 * Starts a program through posix_spawn. The argument text is first split into UTF-8 strings, the
 * executable path goes in front as argv[0], and the child changes into the executable's folder
 * before it runs. A detached thread then collects the exit status, so the caller gets its answer
 * at once and learns nothing of how the child ends.
 */
#include "twprocess.h"

#include "twstring.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
// Splits an argument text the way a Windows program splits its command line: blanks separate
// arguments, double quotes group, a backslash escapes a quote.
std::vector<std::string> splitArguments (const std::wstring& text)
{
    std::vector<std::string> arguments;
    std::wstring current;
    bool inArgument = false;
    bool quoted = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t c = text[i];
        if (c == L'\\')
        {
            size_t backslashes = 0;
            while (i < text.size() && text[i] == L'\\')
            {
                ++backslashes;
                ++i;
            }
            if (i < text.size() && text[i] == L'"')
            {
                current.append (backslashes / 2, L'\\');
                if (backslashes % 2 == 1)
                    current.push_back (L'"');
                else
                    quoted = ! quoted;
            }
            else
            {
                current.append (backslashes, L'\\');
                // The inner loop stopped one past the last backslash; stepping back lets the outer
                // ++i land on the character that follows.
                --i;
            }
            inArgument = true;
        }
        else if (c == L'"')
        {
            quoted = ! quoted;
            // Set even when nothing follows, so "" yields an empty argument instead of vanishing.
            inArgument = true;
        }
        else if ((c == L' ' || c == L'\t') && ! quoted)
        {
            if (inArgument)
                arguments.push_back (toUtf8 (current));
            current.clear();
            inArgument = false;
        }
        else
        {
            current.push_back (c);
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back (toUtf8 (current));
    return arguments;
}
} // namespace

bool launchProcess (const std::wstring& executablePath, const std::wstring& arguments)
{
    const std::string path = toUtf8 (executablePath);
    const size_t separator = path.rfind ('/');
    const std::string workingDirectory = separator == std::string::npos ? std::string() : path.substr (0, separator);

    std::vector<std::string> argumentList = splitArguments (arguments);
    argumentList.insert (argumentList.begin(), path);
    // argv points into the strings of argumentList, which must not change from here until the
    // spawn is done.
    std::vector<char*> argv;
    for (auto& argument : argumentList)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    if (! workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np (&actions, workingDirectory.c_str());

    pid_t child = 0;
    // The error number is the return value, not errno, and child is meaningful only when it is 0.
    const int result = posix_spawn (&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (result != 0)
        return false;

    // The caller never waits for the child; reap it in the background so it leaves no zombie.
    std::thread ([child] { waitpid (child, nullptr, 0); }).detach();
    return true;
}
