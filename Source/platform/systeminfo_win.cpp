#include "systeminfo.h"

#include <windows.h>

bool isSixtyFourBitWindows()
{
    if (sizeof (void*) == 8)
        return true;

    using IsWow64ProcessFunction = BOOL (WINAPI*) (HANDLE, PBOOL);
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
    status.dwLength = sizeof (status);
    return GlobalMemoryStatusEx (&status) ? status.ullTotalPhys : 0;
}

int32_t tickCount()
{
    return static_cast<int32_t> (GetTickCount());
}
