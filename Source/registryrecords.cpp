/*
 * Keeps the installation's registry records: the uninstall entry, the install path, the version
 * values and the autostart entry. The version helpers choose the root from a flag and go through
 * the registry functions; the installer's methods build the texts from its settings and paths.
 * These methods ignore the results of their writes, so one failed record does not stop the others.
 */
#include "registryrecords.h"

#include "installer.h"
#include "fileops.h"
#include "installsettings.h"
#include "twpath.h"
#include "twstring.h"
#include "twversion.h"

const wchar_t* const kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick";
const wchar_t* const kProductKey = L"Software\\Brannock\\Tarnwick";
const wchar_t* const kVersionKey = L"Software\\Brannock\\Tarnwick\\version";
const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const kAutostartValue = L"Tarnwick";

namespace
{
RegistryRoot versionRoot (bool perUser)
{
    return perUser ? RegistryRoot::CurrentUser : RegistryRoot::LocalMachine;
}

// Quotes keep a path with spaces in one piece when the text is run as a command line. Quotes
// inside the text are not escaped.
std::wstring quoted (const std::wstring& text)
{
    return L"\"" + text + L"\"";
}
} // namespace

bool setVersionValue (bool perUser, const std::wstring& valueName, const std::wstring& text)
{
    return regSetString (versionRoot (perUser), kVersionKey, valueName, text);
}

bool setVersionNumberValue (bool perUser, const std::wstring& valueName, int32_t number)
{
    return setVersionValue (perUser, valueName, toDecimalString (number));
}

bool queryVersionValue (const std::wstring& valueName, std::wstring& result)
{
    // The user's value wins; the machine's is read only when the first query fails. False means
    // that neither could be read.
    return regQueryString (RegistryRoot::CurrentUser, kVersionKey, valueName, result)
           || regQueryString (RegistryRoot::LocalMachine, kVersionKey, valueName, result);
}

bool deleteVersionValue (bool perUser, const std::wstring& valueName)
{
    return regDeleteValue (versionRoot (perUser), kVersionKey, valueName);
}

bool autostartTextNamesProduct (const std::wstring& text)
{
    // Searches the whole text, so the folder, quotes and arguments around the file name do not
    // matter.
    return text.find (std::wstring (L"tarnwick") + kExecutableSuffix) != std::wstring::npos;
}

//==============================================================================
void InstallerApp::retireLastVersion()
{
    const std::wstring version = versionToString (InstallSettings::getVersion());
    // The version being installed is the one recorded as last: its folder must stay, so only the
    // records go, under both roots.
    if (lastVersion == version)
    {
        deleteVersionValue (true, L"last");
        deleteVersionValue (false, L"last");
        return;
    }
    // This guard must stay before the deletion: with an empty lastVersion the path below would be
    // the install folder itself.
    if (registeredInstallPath.empty() || lastVersion.empty())
        return;

    const std::wstring folder = registeredInstallPath + kTwPathSeparator + lastVersion;
    if (pathExists (folder))
        shellDeletePath (folder);
    setVersionValue (true, L"last", currentVersion);
    setVersionValue (false, L"last", currentVersion);
}

void InstallerApp::writeInstallRecords()
{
    const std::wstring version = versionToString (InstallSettings::getVersion());
    const RegistryRoot machine = RegistryRoot::LocalMachine;
    regSetString (machine, kUninstallKey, L"DisplayName", InstallSettings::getDisplayName() + L" " + version);
    regSetString (machine, kUninstallKey, L"UninstallString", quoted (installPath + kTwPathSeparator + L"uninstall" + kExecutableSuffix));
    regSetString (machine, kUninstallKey, L"DisplayIcon", productExePath());
    regSetString (machine, kUninstallKey, L"DisplayVersion", version);
    regSetString (machine, kUninstallKey, L"Publisher", InstallSettings::getCompanyName());
    regSetString (machine, kProductKey, L"InstallPath", installPath);
    setVersionValue (true, L"current", version);
    setVersionValue (false, L"current", version);
    // Resets the check time under both roots, stored as the text "0".
    setVersionNumberValue (true, L"LastCheckTime", 0);
    setVersionNumberValue (false, L"LastCheckTime", 0);
}

void InstallerApp::writeAutostartEntry()
{
    // The argument stays outside the quotes; inside, it would be taken as part of the file name.
    regSetString (RegistryRoot::CurrentUser, kRunKey, kAutostartValue, quoted (productExePath()) + L" -auto");
}
