// A DLL planted beside an installer under a system DLL's name. Loaded, it leaves a marker file
// beside itself (its own path + ".loaded"), so a test sees whether the program took it.
#include <string>
#include <windows.h>

BOOL WINAPI DllMain (HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW (module, path, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
        {
            const std::wstring marker = std::wstring (path, length) + L".loaded";
            const HANDLE file = CreateFileW (marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle (file);
        }
    }
    return TRUE;
}
