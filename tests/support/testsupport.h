#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Helpers shared by the tests: scratch folders, whole-file reads and writes, environment
// variables, and child processes that are waited for.
namespace testsupport
{
// A fresh folder under the temporary folder, deleted with its content when destroyed.
class TempDir
{
public:
    TempDir();
    ~TempDir();

    TempDir (const TempDir&) = delete;
    TempDir& operator= (const TempDir&) = delete;

    const std::wstring& path() const { return path_; }
    // path() + separator + relative
    std::wstring operator/ (const std::wstring& relative) const;

private:
    std::wstring path_;
};

std::wstring join (const std::wstring& folder, const std::wstring& name);

// Deletes a folder and everything in it (links as links), at any path length. (The shell's delete
// under Wine, given a path beyond the usual limit, was seen to delete the working folder instead.)
void removeTree (const std::wstring& path);

bool writeFile (const std::wstring& path, const std::string& bytes);
std::string readFile (const std::wstring& path);
bool copyFile (const std::wstring& from, const std::wstring& to);

void setEnvironment (const std::string& name, const std::wstring& value);
// The value of an environment variable, empty if it is not set.
std::wstring environment (const std::string& name);

// Sets an environment variable while it exists (an empty value unsets it where the platform
// allows), then puts the earlier value back.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const std::string& name, const std::wstring& value);
    ~ScopedEnvironment();

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::wstring earlier_;
};

// The environment variables the temporary folder is taken from (Linux: TMPDIR; Windows: TMP,
// then TEMP).
std::vector<std::string> temporaryFolderVariables();

// Points the temporary folder (TempDir's, and the installer's extraction folder's) at a folder
// while it exists, then puts the earlier setting back. Under Wine the test programs share one
// profile's TEMP, and installer runs started in the same second would share an extraction folder.
class ScopedTemporaryFolder
{
public:
    explicit ScopedTemporaryFolder (const std::wstring& folder);
    ~ScopedTemporaryFolder();

    ScopedTemporaryFolder (const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator= (const ScopedTemporaryFolder&) = delete;

private:
    std::vector<std::pair<std::string, std::wstring>> earlier_;
};

// A folder path the system refuses to make (Linux: below the kernel's sysfs, which refuses with
// EPERM; Windows: a name with a character Windows forbids). Empty where there is none at hand.
std::wstring refusedFolderPath();

// A path at which no install folder can be made (Linux: a relative path, as only full paths are
// taken; Windows: a name with a character Windows forbids).
std::wstring unusableFolderPath();

// The installer's per-user data folder (local application data + "Brannock\Pluvex") for this
// program and those it starts: on Linux moved into the scratch folder (through XDG_DATA_HOME,
// which children inherit), so it is private to the test; on Windows the test prefix's own, which
// every test shares.
struct UserDataFolder
{
    std::wstring path;
    bool privateToTest;
};
UserDataFolder userDataFolderIn (const std::wstring& scratch);

// The folder of the running test program; helper programs are built beside it.
std::wstring programFolder();
// A helper program's full path: programFolder() + name + the platform's executable suffix.
std::wstring helperProgram (const std::wstring& name);
std::wstring executableSuffix();

// Whether the calling thread acts as another account than the process's own now (Windows: it
// impersonates a token; Linux: its file-system user differs from the process's).
bool threadActsAsAnotherAccount();

// Makes a link to a folder at the path: a symbolic link (Linux), a junction (Windows). False if
// the system cannot make one here.
bool makeFolderLink (const std::wstring& link, const std::wstring& target);
// A symbolic link to a file; false if the system made none.
bool makeFileLink (const std::wstring& link, const std::wstring& target);
// A second name for an existing file (a hard link); false if the system made none.
bool makeHardLink (const std::wstring& link, const std::wstring& target);
// Lets every account write in the folder (Linux: mode 0777; Windows: an access list that gives
// everyone full control).
bool openToEveryone (const std::wstring& folder);

// While it exists, new files and folders keep every permission they are made with (Linux: umask
// 0; Windows has none).
class ScopedNoUmask
{
public:
    ScopedNoUmask();
    ~ScopedNoUmask();
    ScopedNoUmask (const ScopedNoUmask&) = delete;
    ScopedNoUmask& operator= (const ScopedNoUmask&) = delete;

private:
    unsigned earlier_ = 0;
};

// Whether a folder's access list is its own, protected from what the folder above passes down
// (Windows); true on Linux, which passes nothing down.
bool accessListProtected (const std::wstring& folder);
// Whether the system keeps a folder's access list as given (tried in a folder made in the scratch
// folder). Wine derives one from the Unix mode bits instead.
bool keepsAccessLists (const std::wstring& scratch);

// Gives a file to another account than the process's (Linux: uid 4242, which needs root;
// Windows: the Users group as owner). False if the system refuses.
bool giveToAnotherAccount (const std::wstring& path);

// Whether the system's name rules are Windows': a last segment's trailing dots and spaces are
// dropped, and a path longer than the system's limit cannot be made.
bool windowsNameRules();

// What args_probe reports as its command line when launchProcess starts it with this argument
// text: on Windows the command line itself (the quoted path, a blank, the text); on Linux the path
// and the arguments the text splits into (given here), joined by "|".
std::string probeCommandLine (const std::wstring& program, const std::wstring& argumentText, const std::vector<std::wstring>& split);

// Runs a program and waits for it; returns its exit code, or -1 if it could not be started.
// Arguments are passed as a command line (quoted with double quotes where needed).
int runAndWait (const std::wstring& program, const std::wstring& arguments);

// Polls until the file exists (and is not empty) or the timeout passes.
bool waitForFile (const std::wstring& path, int timeoutMs);

// Polls until this program's log holds every one of the texts or the timeout passes.
bool logMentions (const std::vector<std::string>& texts, int timeoutMs);

uint32_t processId();

// A file that cannot be renamed or deleted while this object lives, as one another program holds
// open without sharing deletion: on Windows opened so; on Linux mounted over itself (root only),
// which makes renaming it fail with EBUSY.
class PinnedFile
{
public:
    explicit PinnedFile (const std::wstring& path);
    ~PinnedFile();

    PinnedFile (const PinnedFile&) = delete;
    PinnedFile& operator= (const PinnedFile&) = delete;

    bool pinned() const { return pinned_; }
    // The error code moving a pinned file gives (Windows: a sharing violation; Linux: busy).
    static uint32_t moveError();

private:
    std::wstring path_;
    intptr_t handle_ = 0;
    bool pinned_ = false;
};

// Whether the file is scheduled for deletion at the system's next restart (Windows: listed in the
// session manager's pending file renames with no new name). Linux has no such list: false.
bool scheduledForDeletionAtRestart (const std::wstring& path);

// The bytes of the mapping that holds the address that are in this process's memory (Linux: its
// resident set, from /proc/self/smaps); nothing where the system does not tell (Wine keeps no
// working set of its own).
std::optional<size_t> residentBytesOfMapping (const void* address);

// A child process started without waiting; waitForProcess() waits for its end.
struct ChildProcess
{
    intptr_t id = 0;
};
ChildProcess startProcess (const std::wstring& program, const std::wstring& arguments = L"");
int waitForProcess (ChildProcess& child);
} // namespace testsupport
