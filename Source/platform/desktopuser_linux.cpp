#include "desktopuser.h"

#include "productfacts.h"
#include "twlog.h"
#include "twstring.h"

#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// The user a root process runs for: the one sudo or pkexec names. -1 if none.
long invokingUser (gid_t& group)
{
    for (const char* variable : { "PKEXEC_UID", "SUDO_UID" })
    {
        const char* value = std::getenv (variable);
        char* end = nullptr;
        if (value == nullptr || *value == '\0')
            continue;
        const long uid = std::strtol (value, &end, 10);
        if (*end != '\0' || uid < 0)
            continue;
        const struct passwd* account = getpwuid (static_cast<uid_t> (uid));
        const char* sudoGroup = std::getenv ("SUDO_GID");
        group = sudoGroup != nullptr && *sudoGroup != '\0' ? static_cast<gid_t> (std::strtol (sudoGroup, nullptr, 10))
                : account != nullptr                     ? account->pw_gid
                                                         : static_cast<gid_t> (uid);
        return uid;
    }
    return -1;
}

// This process's environment with the user's own HOME, USER and LOGNAME.
std::vector<std::string> environmentFor (uid_t uid)
{
    std::vector<std::string> variables;
    const struct passwd* account = getpwuid (uid);
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry = *variable;
        const std::string name = entry.substr (0, entry.find ('='));
        if (account != nullptr && (name == "HOME" || name == "USER" || name == "LOGNAME"))
            continue;
        variables.push_back (entry);
    }
    if (account != nullptr)
    {
        variables.push_back (std::string ("HOME=") + account->pw_dir);
        variables.push_back (std::string ("USER=") + account->pw_name);
        variables.push_back (std::string ("LOGNAME=") + account->pw_name);
    }
    return variables;
}
} // namespace

bool startAsDesktopUser (const std::wstring& programOrAddress)
{
    const bool isAddress = programOrAddress.find (L"://") != std::wstring::npos;
    const std::string target = toUtf8 (programOrAddress);

    bool switchUser = false;
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (geteuid() == 0)
    {
        gid_t group = 0;
        const long invoking = invokingUser (group);
        if (invoking <= 0)
        {
            TWLOG (product::kLogModule) << L"not started, run as root for no user: " << programOrAddress;
            return false;
        }
        switchUser = true;
        uid = static_cast<uid_t> (invoking);
        gid = group;
    }

    // Everything the child needs is made before the fork: after it, only calls that are safe in
    // the child of a threaded process.
    std::vector<std::string> arguments = isAddress ? std::vector<std::string> { "xdg-open", target } : std::vector<std::string> { target };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    std::vector<std::string> variables = switchUser ? environmentFor (uid) : std::vector<std::string>();
    std::vector<char*> envp;
    for (auto& variable : variables)
        envp.push_back (variable.data());
    envp.push_back (nullptr);
    std::string folder = isAddress ? std::string() : target.substr (0, target.rfind ('/'));
    const struct passwd* account = switchUser ? getpwuid (uid) : nullptr;
    std::vector<gid_t> groups (64);
    int groupCount = static_cast<int> (groups.size());
    if (account != nullptr && getgrouplist (account->pw_name, gid, groups.data(), &groupCount) < 0)
        groupCount = 0;
    if (account == nullptr)
        groupCount = 0;

    const pid_t child = fork();
    if (child < 0)
    {
        TWLOG (product::kLogModule) << L"not started: " << programOrAddress << twLastError << static_cast<uint32_t> (errno);
        return false;
    }
    if (child == 0)
    {
        // Groups first, then the group, then the user: each step needs the rights the next gives up.
        if (switchUser
            && (setgroups (static_cast<size_t> (groupCount), groups.data()) != 0 || setgid (gid) != 0 || setuid (uid) != 0 || setuid (0) == 0))
            _exit (126);
        if (! folder.empty() && chdir (folder.c_str()) != 0)
            _exit (126);
        char** const environment = switchUser ? envp.data() : environ;
        if (isAddress)
            execvpe (argv[0], argv.data(), environment);
        else
            execve (argv[0], argv.data(), environment);
        _exit (127);
    }
    // The caller never waits for the child; reap it in the background so it leaves no zombie.
    std::thread ([child] { waitpid (child, nullptr, 0); }).detach();
    return true;
}
