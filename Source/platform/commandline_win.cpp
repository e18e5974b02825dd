/*
 * Copies the arguments Windows splits into strings of their own, then frees the list; a failed
 * split gives an empty vector.
 */
#include "commandline.h"

#include <windows.h>
#include <shellapi.h>

std::vector<std::wstring> commandLineArguments()
{
    std::vector<std::wstring> arguments;
    int count = 0;
    LPWSTR* list = CommandLineToArgvW (GetCommandLineW(), &count);
    if (list == nullptr)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments.emplace_back (list[i]);
    LocalFree (list);
    return arguments;
}
