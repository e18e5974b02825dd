#pragma once

#include <string>

// Starts the executable at the full path with the argument text, in the executable's own folder,
// without waiting for it. True if the process was created.
// Windows: the command line is the quoted path, a blank, then the argument text.
// Linux: the argument text is split into arguments as a Windows command line would be.
bool launchProcess (const std::wstring& executablePath, const std::wstring& arguments);
