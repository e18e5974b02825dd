#pragma once

#include "registry.h"

#include <cstdint>
#include <string>

struct FinishingInputs;

// The records an installation keeps in the registry (keys and value names in productfacts.h):
// reading what an earlier installation left, writing the new one's, and the helpers of the
// version key. The writing steps deal with their own failures: a record that cannot be written is
// left as it was.

// What an earlier installation recorded, read at start-up.
struct RecordedInstallation
{
    std::wstring lastVersion;    // normalised, "0.0.0" if none
    std::wstring currentVersion; // normalised, "0.0.0" if none
    std::wstring installPath;    // empty if none
};
RecordedInstallation readRecordedInstallation();

// The autostart option a start begins with. In update mode, or when an earlier installation is
// recorded (any "current" text), whether the current user's autostart entry exists and starts the
// product, and the desktop's own autostart entry (Linux) is there; otherwise the option stays as
// it is (initially on).
bool autostartAtStart (bool updateMode, bool option);

// Deletes the version folder an earlier installation left before its current one, and records
// that current version as the last; when the version installed now is the last one recorded, the
// "last" records are deleted instead.
void retireLastVersion (const FinishingInputs& inputs);

// The uninstall entry, the product key with the install path, and the version records
// ("current" and "LastCheckTime" 0, per user and machine-wide).
void writeInstallRecords (const FinishingInputs& inputs);

// The current user's autostart entry: the quoted product executable with " -auto".
void writeAutostartEntry (const FinishingInputs& inputs);

// A recorded version as three numbers joined by "."; anything that is not three numbers (a missing
// value included) counts as no version, "0.0.0".
std::wstring normalisedVersion (const std::wstring& recorded);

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
