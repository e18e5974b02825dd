#pragma once

#include <string>

// What the finishing steps read: the installation just made, and what an earlier one recorded.
// The controller fills it from its own state and the settings when the deployment has finished.
struct FinishingInputs
{
    std::wstring installPath;
    std::wstring version; // the version installed now, three numbers joined by "."
    // The names the install records carry, from the settings (the links use the product's own
    // words instead).
    std::wstring companyName;
    std::wstring displayName;
    // Recorded by an earlier installation (see readRecordedInstallation): its directory, empty if
    // none, and its last and current versions, "0.0.0" if none.
    std::wstring registeredInstallPath;
    std::wstring lastVersion;
    std::wstring currentVersion;
    // False when the run was asked for no desktop link: none is made (an earlier one is left).
    bool desktopLink = true;
};

// An executable's file name from its base name ("tarnwick"): with ".exe" on Windows.
std::wstring executableFileName (const wchar_t* baseName);

// The product's main executable in an install directory.
std::wstring productExecutablePath (const std::wstring& installPath);
