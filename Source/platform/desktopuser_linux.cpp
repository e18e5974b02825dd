#include "desktopuser.h"

#include "productfacts.h"
#include "twlog.h"
#include "twstring.h"
#include "twuserfolders.h"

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
// Who a root process starts programs as: the user sudo or pkexec names, with that user's groups
// and an environment whose HOME, USER and LOGNAME are the user's own.
struct DesktopUser
{
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::vector<std::string> environment;
};

// False if no user (or root) is named.
bool invokingUser (DesktopUser& user)
{
    const long uid = twInvokingUserId();
    if (uid <= 0)
        return false;

    user.uid = static_cast<uid_t> (uid);
    const struct passwd* account = getpwuid (user.uid);
    const char* sudoGroup = std::getenv ("SUDO_GID");
    user.gid = sudoGroup != nullptr && *sudoGroup != '\0' ? static_cast<gid_t> (std::strtol (sudoGroup, nullptr, 10))
               : account != nullptr                       ? account->pw_gid
                                                          : static_cast<gid_t> (uid);
    if (account != nullptr)
    {
        int count = 64;
        user.groups.resize (static_cast<size_t> (count));
        user.groups.resize (getgrouplist (account->pw_name, user.gid, user.groups.data(), &count) < 0 ? 0 : static_cast<size_t> (count));
    }
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry = *variable;
        const std::string name = entry.substr (0, entry.find ('='));
        if (account == nullptr || (name != "HOME" && name != "USER" && name != "LOGNAME"))
            user.environment.push_back (entry);
    }
    if (account != nullptr)
    {
        user.environment.push_back (std::string ("HOME=") + account->pw_dir);
        user.environment.push_back (std::string ("USER=") + account->pw_name);
        user.environment.push_back (std::string ("LOGNAME=") + account->pw_name);
    }
    return true;
}
} // namespace

bool startAsDesktopUser (const std::wstring& programOrAddress)
{
    const bool isAddress = programOrAddress.find (L"://") != std::wstring::npos;
    const std::string target = toUtf8 (programOrAddress);

    // Everything the child needs is made before the fork: after it, only calls that are safe in
    // the child of a threaded process.
    const bool switchUser = geteuid() == 0;
    DesktopUser user;
    if (switchUser && ! invokingUser (user))
    {
        TWLOG (product::kLogModule) << L"not started, run as root for no user: " << programOrAddress;
        return false;
    }
    std::vector<std::string> arguments = isAddress ? std::vector<std::string> { "xdg-open", target } : std::vector<std::string> { target };
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    std::vector<char*> envp;
    for (auto& variable : user.environment)
        envp.push_back (variable.data());
    envp.push_back (nullptr);
    const std::string folder = isAddress ? std::string() : target.substr (0, target.rfind ('/'));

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
            && (setgroups (user.groups.size(), user.groups.data()) != 0 || setgid (user.gid) != 0 || setuid (user.uid) != 0 || setuid (0) == 0))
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
