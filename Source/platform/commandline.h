#pragma once

#include <string>
#include <vector>

// The process's command line as the platform splits it, element 0 being the executable's path
// (Windows: CommandLineToArgvW on GetCommandLineW; Linux: the process's own argument list).
std::vector<std::wstring> commandLineArguments();
