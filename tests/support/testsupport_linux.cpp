#include "testsupport.h"

#include "twpath.h"
#include "twstring.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{
TempDir::TempDir()
{
    const char* tmp = std::getenv ("TMPDIR");
    // TMPDIR counts only if it is a full path; otherwise /tmp is used. mkdtemp() replaces the X's
    // in place, which is why the pattern is copied into a writable buffer with a closing zero.
    std::string pattern = std::string (tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/twtest-XXXXXX";
    std::vector<char> buffer (pattern.begin(), pattern.end());
    buffer.push_back ('\0');
    if (mkdtemp (buffer.data()) == nullptr)
        std::abort();
    path_ = utf8ToWide (buffer.data());
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readFile (const std::wstring& path)
{
    std::ifstream in (toUtf8 (path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool copyFile (const std::wstring& from, const std::wstring& to)
{
    std::ifstream in (toUtf8 (from), std::ios::binary);
    std::ofstream out (toUtf8 (to), std::ios::binary | std::ios::trunc);
    if (! in || ! out)
        return false;
    out << in.rdbuf();
    out.close();
    struct stat info
    {};
    if (stat (toUtf8 (from).c_str(), &info) == 0)
        chmod (toUtf8 (to).c_str(), info.st_mode & 07777);
    return static_cast<bool> (out);
}

void setEnvironment (const std::string& name, const std::wstring& value)
{
    if (value.empty())
        unsetenv (name.c_str());
    else
        setenv (name.c_str(), toUtf8 (value).c_str(), 1);
}

std::wstring environment (const std::string& name)
{
    const char* value = std::getenv (name.c_str());
    return value != nullptr ? utf8ToWide (value) : std::wstring();
}

std::vector<std::string> temporaryFolderVariables()
{
    return { "TMPDIR" };
}

std::wstring programFolder()
{
    char buffer[4096] = {};
    const ssize_t length = readlink ("/proc/self/exe", buffer, sizeof (buffer) - 1);
    // readlink() adds no closing zero, so the length it returns sets the end. The link leads to
    // the program file whatever the working folder is.
    std::string path (buffer, length > 0 ? static_cast<size_t> (length) : 0);
    return utf8ToWide (path.substr (0, path.rfind ('/')));
}

bool windowsNameRules()
{
    return false;
}

std::wstring executableSuffix()
{
    return L"";
}

int runAndWait (const std::wstring& program, const std::wstring& arguments)
{
    ChildProcess child = startProcess (program, arguments);
    return waitForProcess (child);
}

ChildProcess startProcess (const std::wstring& program, const std::wstring& arguments)
{
    // Blank-separated arguments; the tests pass no quoting.
    std::vector<std::string> list { toUtf8 (program) };
    std::istringstream words (toUtf8 (arguments));
    for (std::string word; words >> word;)
        list.push_back (word);
    std::vector<char*> argv;
    // The pointers lead into the strings of the list, so the list must be complete first: a later
    // push_back could move the strings and leave the pointers dangling.
    for (auto& item : list)
        argv.push_back (item.data());
    argv.push_back (nullptr);

    pid_t child = 0;
    // The program is taken as a path and not searched for in PATH. Passing environ hands on
    // variables that the test has set.
    if (posix_spawn (&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    return { child };
}

// Returns the exit code, or 128 plus the signal number for a child ended by a signal: signal 9
// gives 137. The id is cleared, so a second call returns -1 and does not wait for a process that
// is gone.
int waitForProcess (ChildProcess& child)
{
    if (child.id == 0)
        return -1;
    int status = 0;
    const bool waited = waitpid (static_cast<pid_t> (child.id), &status, 0) == static_cast<pid_t> (child.id);
    child.id = 0;
    if (! waited)
        return -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

PinnedFile::PinnedFile (const std::wstring& path) : path_ (path)
{
    const std::string name = toUtf8 (path);
    // A file bound onto itself is a mount point, which the kernel refuses to rename or delete.
    // Mounting needs root, so for other accounts the file stays unpinned.
    pinned_ = geteuid() == 0 && mount (name.c_str(), name.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

uint32_t PinnedFile::moveError()
{
    return EBUSY;
}

PinnedFile::~PinnedFile()
{
    // Detaching takes the mount away at once even if the file is still open somewhere.
    if (pinned_)
        umount2 (toUtf8 (path_).c_str(), MNT_DETACH);
}

bool scheduledForDeletionAtRestart (const std::wstring&)
{
    return false;
}

uint32_t processId()
{
    return static_cast<uint32_t> (getpid());
}

std::wstring refusedFolderPath()
{
    // Only where /sys is the kernel's file system: a plain folder there would let root make it.
    struct statfs volume
    {};
    constexpr long kSysfsMagic = 0x62656572;
    if (statfs ("/sys", &volume) != 0 || static_cast<long> (volume.f_type) != kSysfsMagic)
        return {};
    return L"/sys/tw-refused-folder";
}

std::wstring unusableFolderPath()
{
    return L"relative/folder";
}

// Only the split arguments are used: "/bin/p" with "a" and "b c" gives "/bin/p|a|b c".
std::string probeCommandLine (const std::wstring& program, const std::wstring&, const std::vector<std::wstring>& split)
{
    std::string line = toUtf8 (program);
    for (const std::wstring& argument : split)
        line += "|" + toUtf8 (argument);
    return line;
}

// Makes only the data folder; the two folders below it are left to whoever needs them. The
// variable stays set after the return, so the scratch folder should outlive its use.
UserDataFolder userDataFolderIn (const std::wstring& scratch)
{
    const std::wstring dataHome = join (scratch, L"data");
    ensureDirectory (dataHome);
    setEnvironment ("XDG_DATA_HOME", dataHome);
    return { join (join (dataHome, L"Brannock"), L"Pluvex"), true };
}
bool makeFolderLink (const std::wstring& link, const std::wstring& target)
{
    // symlink() takes the target first, the reverse of this function's order. The target need not
    // exist.
    return symlink (toUtf8 (target).c_str(), toUtf8 (link).c_str()) == 0;
}

bool makeFileLink (const std::wstring& link, const std::wstring& target)
{
    return symlink (toUtf8 (target).c_str(), toUtf8 (link).c_str()) == 0;
}

bool makeHardLink (const std::wstring& link, const std::wstring& target)
{
    // The parameter hides the system function of the same name, hence the leading colons.
    return ::link (toUtf8 (target).c_str(), toUtf8 (link).c_str()) == 0;
}

bool giveToAnotherAccount (const std::wstring& path)
{
    return chown (toUtf8 (path).c_str(), 4242, 4242) == 0;
}

bool openToEveryone (const std::wstring& folder)
{
    // chmod() is not subject to the umask, unlike the mode given when a folder is made.
    return chmod (toUtf8 (folder).c_str(), 0777) == 0;
}
// umask() returns the mask it replaces, so one call both saves and clears it. The mask belongs to
// the whole process, other threads included.
ScopedNoUmask::ScopedNoUmask() : earlier_ (umask (0)) {}

ScopedNoUmask::~ScopedNoUmask()
{
    umask (static_cast<mode_t> (earlier_));
}

bool accessListProtected (const std::wstring&)
{
    return true;
}

bool keepsAccessLists (const std::wstring&)
{
    return true;
}

void removeTree (const std::wstring& path)
{
    shellDeletePath (path);
}

std::optional<size_t> residentBytesOfMapping (const void* address)
{
    const auto wanted = reinterpret_cast<uintptr_t> (address);
    std::ifstream smaps ("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline (smaps, line))
    {
        unsigned long long begin = 0;
        unsigned long long end = 0;
        char dash = 0;
        std::istringstream fields (line);
        if (fields >> std::hex >> begin >> dash >> end && dash == '-')
        {
            inside = wanted >= begin && wanted < end;
            continue;
        }
        if (inside && line.rfind ("Rss:", 0) == 0)
            return static_cast<size_t> (std::stoull (line.substr (4))) * 1024;
    }
    return std::nullopt;
}

bool threadActsAsAnotherAccount()
{
    // An id the call refuses changes nothing and gives the thread's current one.
    return static_cast<uid_t> (syscall (SYS_setfsuid, static_cast<uid_t> (-1))) != geteuid();
}
} // namespace testsupport
