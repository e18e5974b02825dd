#pragma once

#include "registry.h"

#include <cstdint>
#include <string>

// The records an installation keeps in the registry, and the helpers of the version key.

// Uninstall entry, under HKEY_LOCAL_MACHINE.
extern const wchar_t* const kUninstallKey;
// Product key ("InstallPath"), under HKEY_LOCAL_MACHINE.
extern const wchar_t* const kProductKey;
// Version key ("current", "last", "LastCheckTime"), under both roots.
extern const wchar_t* const kVersionKey;
// Autostart entries of the current user; the product's value is kAutostartValue.
extern const wchar_t* const kRunKey;
extern const wchar_t* const kAutostartValue;

// regSetString on the version key, under HKEY_CURRENT_USER if perUser is set, else under
// HKEY_LOCAL_MACHINE.
bool setVersionValue (bool perUser, const std::wstring& valueName, const std::wstring& text);
// The number in decimal (a leading "-" if negative), stored as a string.
bool setVersionNumberValue (bool perUser, const std::wstring& valueName, int32_t number);
// The value from the current user's version key, else from the machine's.
bool queryVersionValue (const std::wstring& valueName, std::wstring& result);
bool deleteVersionValue (bool perUser, const std::wstring& valueName);

// Whether an autostart text starts the product: it contains the product's file name,
// "tarnwick.exe" ("tarnwick" where executables have no suffix), case-sensitive.
bool autostartTextNamesProduct (const std::wstring& text);
