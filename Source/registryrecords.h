#pragma once

#include <string>

// What an earlier installation recorded in the registry, read by the install controller.

// A value ("last" or "current") of the version key Software\Brannock\Tarnwick\version, from the
// current user's records first, else the machine's; empty if there is none.
std::wstring queryRecordedVersion (const std::wstring& valueName);

// "InstallPath" of the machine's product key Software\Brannock\Tarnwick; empty if there is none.
std::wstring queryRecordedInstallPath();

// Whether the current user's autostart entry "Tarnwick" exists and its text contains
// "tarnwick.exe" (case-sensitive).
bool readAutostartEntryMentionsProduct();
