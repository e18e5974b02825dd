/*
 * Answers the same system questions on Windows through Win32 calls, asking afresh each time and
 * falling back to a plain answer (false, 0 or 1) when a call fails.
 */
#include "systeminfo.h"

#include <windows.h>

bool isSixtyFourBitWindows()
{
    if (sizeof (void*) == 8)
        return true;

    using IsWow64ProcessFunction = BOOL (WINAPI*) (HANDLE, PBOOL);
    // Looked up at run time, so that the program still starts where kernel32 does not export it;
    // such a system counts as 32-bit.
    const auto isWow64Process = reinterpret_cast<IsWow64ProcessFunction> (
        reinterpret_cast<void*> (GetProcAddress (GetModuleHandleW (L"kernel32"), "IsWow64Process")));
    if (isWow64Process == nullptr)
        return false;
    BOOL wow64 = FALSE;
    return isWow64Process (GetCurrentProcess(), &wow64) && wow64;
}

uint64_t physicalMemorySize()
{
    MEMORYSTATUSEX status {};
    // The call fails unless the structure's size is filled in first.
    status.dwLength = sizeof (status);
    return GlobalMemoryStatusEx (&status) ? status.ullTotalPhys : 0;
}

unsigned processorCount()
{
    // The process's own affinity mask covers its processor group, which is where its threads run.
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask (GetCurrentProcess(), &process, &system) && process != 0)
    {
        unsigned count = 0;
        // Each round clears the lowest set bit: 1011 becomes 1010, 1000, then 0, which counts 3
        // processors.
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO info {};
    GetSystemInfo (&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

int32_t tickCount()
{
    return static_cast<int32_t> (GetTickCount());
}

bool runsElevated()
{
    SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (! AllocateAndInitializeSid (&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &administrators))
        return false;
    BOOL member = FALSE;
    // A null token means the caller's own. Only an enabled group counts, so an administrator
    // running unelevated under UAC gets false.
    const BOOL checked = CheckTokenMembership (nullptr, administrators, &member);
    FreeSid (administrators);
    return checked && member;
}
