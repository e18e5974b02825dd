#pragma once

#include "twversion.h"

#include <string>

// The process-wide store through which the install steps share the product's names, the version
// being installed, the autostart option, the install path an earlier installation recorded and
// the folder the payload was unpacked into. It exists before any other object of the installer
// and may be used from any thread: every access copies one value under one lock.
class InstallSettings
{
public:
    InstallSettings() = delete;

    static void setNames (const std::wstring& company, const std::wstring& product, const std::wstring& display);
    static std::wstring getCompanyName();
    static std::wstring getProductName();
    static std::wstring getDisplayName();

    static void setVersion (const TwVersion& version);
    static TwVersion getVersion();

    // Whether the product starts with the user's session; initially true.
    static void setAutostart (bool autostart);
    static bool getAutostart();

    static void setRegisteredInstallPath (const std::wstring& path);
    static std::wstring getRegisteredInstallPath();

    static void setExtractDir (const std::wstring& path);
    static std::wstring getExtractDir();
};
