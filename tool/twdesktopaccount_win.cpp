#include "twdesktopaccount.h"
#include "twdesktoptoken_win.h"

#include <windows.h>

#include <tlhelp32.h>

#include <memory>
#include <vector>

namespace
{
struct Handle
{
    HANDLE handle = nullptr;
    ~Handle()
    {
        if (handle != nullptr)
            CloseHandle (handle);
    }
};

// The token's user, as its bytes (a security identifier); empty on failure.
std::vector<BYTE> tokenUser (HANDLE token)
{
    DWORD size = 0;
    GetTokenInformation (token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> bytes (size);
    if (size == 0 || ! GetTokenInformation (token, TokenUser, bytes.data(), size, &size))
        return {};
    return bytes;
}

std::wstring accountName (PSID user)
{
    wchar_t name[256] = {};
    wchar_t domain[256] = {};
    DWORD nameLength = 256;
    DWORD domainLength = 256;
    SID_NAME_USE use {};
    if (! LookupAccountSidW (nullptr, user, name, &nameLength, domain, &domainLength, &use))
        return L"(an account without a name)";
    return domainLength > 0 ? std::wstring (domain) + L"\\" + name : std::wstring (name);
}

// Another user's process may be closed to administrators until they use their right to debug
// programs; it is switched on for the one look at the shell's token and off again.
bool setDebugPrivilege (bool on)
{
    Handle own;
    LUID id {};
    if (! OpenProcessToken (GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &own.handle) || ! LookupPrivilegeValueW (nullptr, L"SeDebugPrivilege", &id))
        return false;
    TOKEN_PRIVILEGES privileges {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = id;
    privileges.Privileges[0].Attributes = on ? SE_PRIVILEGE_ENABLED : 0;
    return AdjustTokenPrivileges (own.handle, FALSE, &privileges, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
}

// Without the shell's window (a shell that is starting again, or one that keeps no such window as
// under Wine), the shell's program in this session.
DWORD shellProcessOfSession()
{
    DWORD session = 0;
    if (! ProcessIdToSessionId (GetCurrentProcessId(), &session))
        return 0;
    const HANDLE snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW (snapshot, &entry); more && found == 0; more = Process32NextW (snapshot, &entry))
    {
        DWORD itsSession = 0;
        if (CompareStringOrdinal (entry.szExeFile, -1, L"explorer.exe", -1, TRUE) == CSTR_EQUAL
            && ProcessIdToSessionId (entry.th32ProcessID, &itsSession) && itsSession == session)
            found = entry.th32ProcessID;
    }
    CloseHandle (snapshot);
    return found;
}

bool runsAsSystem()
{
    Handle own;
    if (! OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &own.handle))
        return false;
    std::vector<BYTE> user = tokenUser (own.handle);
    return ! user.empty() && IsWellKnownSid (reinterpret_cast<TOKEN_USER*> (user.data())->User.Sid, WinLocalSystemSid);
}

bool openShellToken (DWORD process, HANDLE& token)
{
    Handle shell;
    shell.handle = OpenProcess (PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    return shell.handle != nullptr && OpenProcessToken (shell.handle, TOKEN_QUERY | TOKEN_DUPLICATE, &token);
}
} // namespace

extern "C" void twFindDesktopAccount (TwDesktopAccountFacts& facts)
{
    facts.account = TwDesktopAccount::Own;
    // The desktop shell's process runs as the user signed in at this session's desktop.
    const HWND shellWindow = GetShellWindow();
    DWORD process = 0;
    if (shellWindow == nullptr || GetWindowThreadProcessId (shellWindow, &process) == 0)
        process = shellProcessOfSession();
    if (process == 0)
    {
        // The system account with no desktop (a deployment tool's service): it has no user of its
        // own to write records for.
        if (runsAsSystem())
        {
            facts.account = TwDesktopAccount::Nobody;
            facts.reason = L"run as the system account with no desktop shell";
            return;
        }
        facts.reason = L"no desktop shell runs";
        facts.fallback = true;
        return;
    }
    Handle shellToken;
    if (! openShellToken (process, shellToken.handle))
    {
        const bool raised = setDebugPrivilege (true);
        const bool opened = raised && openShellToken (process, shellToken.handle);
        if (raised)
            setDebugPrivilege (false);
        if (! opened)
        {
            facts.reason = L"the desktop shell's token could not be read, error " + std::to_wstring (GetLastError());
            facts.fallback = true;
            return;
        }
    }
    HANDLE impersonation = nullptr;
    if (! DuplicateTokenEx (shellToken.handle, TOKEN_QUERY | TOKEN_IMPERSONATE, nullptr, SecurityImpersonation, TokenImpersonation, &impersonation))
    {
        facts.reason = L"the desktop shell's token could not be taken, error " + std::to_wstring (GetLastError());
        facts.fallback = true;
        return;
    }

    Handle ownToken;
    std::vector<BYTE> shellUser = tokenUser (impersonation);
    std::vector<BYTE> ownUser = OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &ownToken.handle) ? tokenUser (ownToken.handle)
                                                                                                      : std::vector<BYTE>();
    if (shellUser.empty() || ownUser.empty())
    {
        CloseHandle (impersonation);
        facts.reason = L"the accounts could not be compared";
        facts.fallback = true;
        return;
    }
    const PSID shellSid = reinterpret_cast<TOKEN_USER*> (shellUser.data())->User.Sid;
    facts.token = impersonation;
    facts.name = accountName (shellSid);
    if (EqualSid (shellSid, reinterpret_cast<TOKEN_USER*> (ownUser.data())->User.Sid))
    {
        facts.reason = L"the desktop shell runs as " + facts.name;
        return;
    }
    facts.account = TwDesktopAccount::Other;
    facts.reason = L"elevated as " + accountName (reinterpret_cast<TOKEN_USER*> (ownUser.data())->User.Sid);
}

// The shell's token on this thread; the thread's own token (if it had one) back at the end.
TwAsDesktopUser::TwAsDesktopUser()
{
    const TwDesktopAccountFacts& facts = twDesktopAccountFacts();
    if (facts.account != TwDesktopAccount::Other || facts.token == nullptr)
        return;
    HANDLE earlier = nullptr;
    if (! OpenThreadToken (GetCurrentThread(), TOKEN_IMPERSONATE, TRUE, &earlier))
        earlier = nullptr;
    if (! SetThreadToken (nullptr, facts.token))
    {
        if (earlier != nullptr)
            CloseHandle (earlier);
        return;
    }
    saved_[0] = reinterpret_cast<intptr_t> (earlier);
    acting_ = true;
}

TwAsDesktopUser::~TwAsDesktopUser()
{
    if (! acting_)
        return;
    const HANDLE earlier = reinterpret_cast<HANDLE> (saved_[0]);
    SetThreadToken (nullptr, earlier);
    if (earlier != nullptr)
        CloseHandle (earlier);
}

void* twDesktopUserToken()
{
    const TwDesktopAccountFacts& facts = twDesktopAccountFacts();
    return facts.account == TwDesktopAccount::Other ? facts.token : nullptr;
}
