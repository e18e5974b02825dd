#pragma once

#include <string>

// Linux: the folder for the session's named objects (lock files, sockets): $XDG_RUNTIME_DIR,
// else /tmp. A name becomes a file name there with every character outside [A-Za-z0-9._-]
// replaced by "_", so no name can point outside the folder.
std::wstring twRuntimeFolder();
std::wstring twRuntimeFilePath (const std::wstring& name, const std::wstring& suffix);
