#include "installsettings.h"

#include "twlock.h"

#include <mutex>

namespace
{
struct Values
{
    TwLock lock;
    std::wstring companyName;
    std::wstring productName;
    std::wstring displayName;
    TwVersion productVersion;
    bool autostart = true;
    std::wstring registeredInstallPath;
    std::wstring extractDir;
};

Values& values()
{
    // Made by whichever call comes first, so code running in another file's static initialisation
    // finds it built as well.
    static Values store;
    return store;
}

// Built during static initialisation, before the application object exists.
[[maybe_unused]] Values& builtAtStartUp = values();

// The reference is formed before the lock is taken, but the value is read under it: the returned
// copy is complete before the guard is destroyed.
template <typename T>
T copyOut (const T& value)
{
    std::lock_guard<TwLock> guard (values().lock);
    return value;
}

template <typename T>
void copyIn (T& value, const T& newValue)
{
    std::lock_guard<TwLock> guard (values().lock);
    value = newValue;
}
} // namespace

// One hold of the lock covers the three names, so no getter can run between two of the
// assignments.
void InstallSettings::setNames (const std::wstring& company, const std::wstring& product, const std::wstring& display)
{
    std::lock_guard<TwLock> guard (values().lock);
    values().companyName = company;
    values().productName = product;
    values().displayName = display;
}

std::wstring InstallSettings::getCompanyName()
{
    return copyOut (values().companyName);
}
std::wstring InstallSettings::getProductName()
{
    return copyOut (values().productName);
}
std::wstring InstallSettings::getDisplayName()
{
    return copyOut (values().displayName);
}

void InstallSettings::setVersion (const TwVersion& version)
{
    copyIn (values().productVersion, version);
}
TwVersion InstallSettings::getVersion()
{
    return copyOut (values().productVersion);
}

void InstallSettings::setAutostart (bool autostart)
{
    copyIn (values().autostart, autostart);
}
bool InstallSettings::getAutostart()
{
    return copyOut (values().autostart);
}

void InstallSettings::setRegisteredInstallPath (const std::wstring& path)
{
    copyIn (values().registeredInstallPath, path);
}
std::wstring InstallSettings::getRegisteredInstallPath()
{
    return copyOut (values().registeredInstallPath);
}

void InstallSettings::setExtractDir (const std::wstring& path)
{
    copyIn (values().extractDir, path);
}
std::wstring InstallSettings::getExtractDir()
{
    return copyOut (values().extractDir);
}
