#include "testsupport.h"

#include "twpath.h"
#include "twstring.h"

#include <cstring>
#include <vector>
#include <windows.h>

#include <sddl.h>

namespace testsupport
{
TempDir::TempDir()
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW (MAX_PATH, folder);
    static LONG counter = 0;
    const LONG number = InterlockedIncrement (&counter);
    std::wstring base = folder;
    if (! base.empty() && base.back() == L'\\')
        base.pop_back();
    for (int attempt = 0;; ++attempt)
    {
        path_ = base + L"\\twtest-" + std::to_wstring (GetCurrentProcessId()) + L"-" + std::to_wstring (number) + L"-" + std::to_wstring (attempt);
        if (CreateDirectoryW (path_.c_str(), nullptr))
            break;
    }
}

std::string readFile (const std::wstring& path)
{
    const HANDLE file = CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char buffer[65536];
    DWORD done = 0;
    while (ReadFile (file, buffer, sizeof (buffer), &done, nullptr) && done > 0)
        bytes.append (buffer, done);
    CloseHandle (file);
    return bytes;
}

bool copyFile (const std::wstring& from, const std::wstring& to)
{
    return CopyFileW (from.c_str(), to.c_str(), FALSE) != FALSE;
}

void setEnvironment (const std::string& name, const std::wstring& value)
{
    // An empty value removes the variable instead of setting it to nothing; environment() returns
    // an empty string for it afterwards.
    SetEnvironmentVariableW (toWide (name).c_str(), value.empty() ? nullptr : value.c_str());
}

std::wstring environment (const std::string& name)
{
    const std::wstring wideName = toWide (name);
    // With no buffer the call returns the length including the terminator, with a large enough one
    // the length without it: for "abc" first 4, then 3. A second result not below the first means
    // the value grew in between, and the function then returns an empty string.
    const DWORD length = GetEnvironmentVariableW (wideName.c_str(), nullptr, 0);
    if (length == 0)
        return {};
    std::wstring value (length, L'\0');
    const DWORD written = GetEnvironmentVariableW (wideName.c_str(), value.data(), length);
    value.resize (written < length ? written : 0);
    return value;
}

std::vector<std::string> temporaryFolderVariables()
{
    return { "TMP", "TEMP" }; // GetTempPathW reads TMP first
}

std::wstring programFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW (nullptr, buffer, MAX_PATH);
    std::wstring path (buffer);
    return path.substr (0, path.rfind (L'\\'));
}

bool windowsNameRules()
{
    return true;
}

std::wstring executableSuffix()
{
    return L".exe";
}

int runAndWait (const std::wstring& program, const std::wstring& arguments)
{
    ChildProcess child = startProcess (program, arguments);
    return waitForProcess (child);
}

ChildProcess startProcess (const std::wstring& program, const std::wstring& arguments)
{
    // The quotes keep a program path with spaces together as the first argument. CreateProcessW
    // may write into the command line it is given, hence the writable, terminated copy.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    std::vector<wchar_t> buffer (commandLine.begin(), commandLine.end());
    buffer.push_back (L'\0');
    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    PROCESS_INFORMATION process {};
    if (! CreateProcessW (program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return {};
    // Only the process handle is needed for waiting. It stays open in the returned child until
    // waitForProcess closes it; an id of 0 means the start failed.
    CloseHandle (process.hThread);
    return { reinterpret_cast<intptr_t> (process.hProcess) };
}

int waitForProcess (ChildProcess& child)
{
    if (child.id == 0)
        return -1;
    const HANDLE process = reinterpret_cast<HANDLE> (child.id);
    WaitForSingleObject (process, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess (process, &exitCode);
    CloseHandle (process);
    // Clearing the id makes a second wait return -1 instead of using a closed handle.
    child.id = 0;
    return static_cast<int> (exitCode);
}

uint32_t processId()
{
    return GetCurrentProcessId();
}

std::wstring refusedFolderPath()
{
    // Windows allows neither angle brackets nor an asterisk in a file name, so neither this folder
    // nor the one below can be created.
    return L"C:\\tw<refused>folder";
}

std::wstring unusableFolderPath()
{
    return L"C:\\bad*name";
}

std::string probeCommandLine (const std::wstring& program, const std::wstring& argumentText, const std::vector<std::wstring>&)
{
    return "\"" + toUtf8 (program) + "\" " + toUtf8 (argumentText);
}

UserDataFolder userDataFolderIn (const std::wstring&)
{
    return { userDataPath(), false };
}
PinnedFile::PinnedFile (const std::wstring& path) : path_ (path)
{
    const HANDLE file = CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);
    pinned_ = file != INVALID_HANDLE_VALUE;
    handle_ = reinterpret_cast<intptr_t> (file);
}

uint32_t PinnedFile::moveError()
{
    return ERROR_SHARING_VIOLATION;
}

PinnedFile::~PinnedFile()
{
    if (pinned_)
        CloseHandle (reinterpret_cast<HANDLE> (handle_));
}

bool scheduledForDeletionAtRestart (const std::wstring& path)
{
    // Pairs of names, each pair "\??\" + the path, then the new name (empty: delete).
    wchar_t buffer[32768] = {};
    DWORD size = sizeof buffer - 2 * sizeof (wchar_t);
    if (RegGetValueW (HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", L"PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ,
                      nullptr, buffer, &size)
        != ERROR_SUCCESS)
        return false;
    const std::wstring wanted = L"\\??\\" + path;
    for (const wchar_t* entry = buffer; *entry != 0;)
    {
        const std::wstring from = entry;
        entry += from.size() + 1;
        const std::wstring to = entry;
        entry += to.size() + 1;
        if (to.empty() && lstrcmpiW (from.c_str(), wanted.c_str()) == 0)
            return true;
    }
    return false;
}
bool makeFolderLink (const std::wstring& link, const std::wstring& target)
{
    // A junction: the folder, then its mount point data naming the target ("\??\" + full path).
    if (! CreateDirectoryW (link.c_str(), nullptr))
        return false;
    HANDLE folder = CreateFileW (link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr);
    if (folder == INVALID_HANDLE_VALUE)
    {
        RemoveDirectoryW (link.c_str());
        return false;
    }
    const std::wstring substitute = L"\\??\\" + target;
    const std::wstring print = target;
    const size_t pathBytes = (substitute.size() + 1 + print.size() + 1) * sizeof (wchar_t);
    std::vector<BYTE> buffer (8 + 8 + pathBytes, 0);
    auto put16 = [&buffer] (size_t at, size_t value) {
        buffer[at] = static_cast<BYTE> (value & 0xff);
        buffer[at + 1] = static_cast<BYTE> ((value >> 8) & 0xff);
    };
    const DWORD tag = 0xA0000003L; // IO_REPARSE_TAG_MOUNT_POINT
    std::memcpy (buffer.data(), &tag, 4);
    put16 (4, 8 + pathBytes);                               // ReparseDataLength
    put16 (8, 0);                                           // SubstituteNameOffset
    put16 (10, substitute.size() * sizeof (wchar_t));       // SubstituteNameLength
    put16 (12, (substitute.size() + 1) * sizeof (wchar_t)); // PrintNameOffset
    put16 (14, print.size() * sizeof (wchar_t));            // PrintNameLength
    std::memcpy (buffer.data() + 16, substitute.c_str(), substitute.size() * sizeof (wchar_t));
    std::memcpy (buffer.data() + 16 + (substitute.size() + 1) * sizeof (wchar_t), print.c_str(), print.size() * sizeof (wchar_t));
    DWORD returned = 0;
    const BOOL made = DeviceIoControl (folder, 0x000900A4 /* FSCTL_SET_REPARSE_POINT */, buffer.data(), static_cast<DWORD> (buffer.size()), nullptr,
                                       0, &returned, nullptr);
    CloseHandle (folder);
    if (! made)
        RemoveDirectoryW (link.c_str());
    return made != FALSE;
}

bool makeFileLink (const std::wstring& link, const std::wstring& target)
{
    return CreateSymbolicLinkW (link.c_str(), target.c_str(), 0x2 /* SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE */) != FALSE;
}

bool makeHardLink (const std::wstring& link, const std::wstring& target)
{
    return CreateHardLinkW (link.c_str(), target.c_str(), nullptr) != FALSE;
}

bool giveToAnotherAccount (const std::wstring& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The text names the built-in Users group as owner.
    if (! ConvertStringSecurityDescriptorToSecurityDescriptorW (L"O:BU", SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    BOOL set = SetFileSecurityW (path.c_str(), OWNER_SECURITY_INFORMATION, descriptor);
    // Read back: a system may take the call and keep the owner it had (Wine does).
    if (set)
    {
        DWORD size = 0;
        // This call is expected to fail; it only fills in the size needed.
        GetFileSecurityW (path.c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &size);
        std::vector<BYTE> read (size);
        PSID owner = nullptr;
        BOOL defaulted = FALSE;
        PSID wanted = nullptr;
        BOOL ownerDefaulted = FALSE;
        set = size > 0 && GetFileSecurityW (path.c_str(), OWNER_SECURITY_INFORMATION, read.data(), size, &size)
              && GetSecurityDescriptorOwner (read.data(), &owner, &defaulted) && GetSecurityDescriptorOwner (descriptor, &wanted, &ownerDefaulted)
              && owner != nullptr && EqualSid (owner, wanted);
    }
    // The wanted owner points into this descriptor, so it is freed only after the comparison.
    LocalFree (descriptor);
    return set != FALSE;
}

bool openToEveryone (const std::wstring& folder)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Grants everyone full access, inherited by the files and folders below.
    if (! ConvertStringSecurityDescriptorToSecurityDescriptorW (L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    const BOOL set = SetFileSecurityW (folder.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree (descriptor);
    return set != FALSE;
}
namespace
{
// Empties a folder before removing it, since RemoveDirectoryW takes only empty ones. A junction or
// folder link is not entered: it is removed itself, and its target keeps its contents.
void removeLongTree (const std::wstring& longPath)
{
    const DWORD attributes = GetFileAttributesW (longPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    {
        WIN32_FIND_DATAW entry {};
        const HANDLE find = FindFirstFileW ((longPath + L"\\*").c_str(), &entry);
        if (find != INVALID_HANDLE_VALUE)
        {
            do
            {
                const std::wstring name = entry.cFileName;
                if (name != L"." && name != L"..")
                    removeLongTree (longPath + L"\\" + name);
            } while (FindNextFileW (find, &entry));
            // An open search handle would keep the folder from being removed below.
            FindClose (find);
        }
    }
    // A read-only attribute would make the deletion fail.
    SetFileAttributesW (longPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        RemoveDirectoryW (longPath.c_str());
    else
        DeleteFileW (longPath.c_str());
}
} // namespace

ScopedNoUmask::ScopedNoUmask() = default;
ScopedNoUmask::~ScopedNoUmask() = default;

bool accessListProtected (const std::wstring& folder)
{
    DWORD size = 0;
    GetFileSecurityW (folder.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<BYTE> descriptor (size);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    return size > 0 && GetFileSecurityW (folder.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)
           && GetSecurityDescriptorControl (descriptor.data(), &control, &revision) && (control & SE_DACL_PROTECTED) != 0;
}

bool keepsAccessLists (const std::wstring& scratch)
{
    const std::wstring probe = scratch + L"\\access-list-probe";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool kept = CreateDirectoryW (probe.c_str(), nullptr)
                && ConvertStringSecurityDescriptorToSecurityDescriptorW (L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1, &descriptor,
                                                                         nullptr)
                && SetFileSecurityW (probe.c_str(), DACL_SECURITY_INFORMATION, descriptor) && accessListProtected (probe);
    LocalFree (descriptor);
    RemoveDirectoryW (probe.c_str());
    return kept;
}

void removeTree (const std::wstring& path)
{
    // The form beyond the length limit takes a full path with backslashes only.
    std::wstring full = withNativeSeparators (path);
    if (full.compare (0, 4, L"\\\\?\\") != 0 && full.size() > 2 && full[1] == L':')
        full = L"\\\\?\\" + full;
    removeLongTree (full);
}

std::optional<size_t> residentBytesOfMapping (const void*)
{
    return std::nullopt;
}

bool threadActsAsAnotherAccount()
{
    HANDLE token = nullptr;
    if (! OpenThreadToken (GetCurrentThread(), TOKEN_QUERY, TRUE, &token))
        return false;
    CloseHandle (token);
    return true;
}
} // namespace testsupport
