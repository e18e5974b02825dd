#include "registryrecords.h"

#include "autostartlink.h"
#include "filesystem.h"
#include "finishinginputs.h"
#include "folderhandle.h"
#include "productfacts.h"
#include "twpath.h"
#include "twstring.h"
#include "twversion.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace
{
RegistryRoot versionRoot (bool perUser)
{
    return perUser ? RegistryRoot::CurrentUser : RegistryRoot::LocalMachine;
}

std::wstring quoted (const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

// Today's local date as the list of installed programs reads it: "YYYYMMDD".
std::wstring installDate()
{
    const std::time_t now = std::time (nullptr);
    char text[16] = {};
    if (const std::tm* local = std::localtime (&now))
        std::strftime (text, sizeof text, "%Y%m%d", local);
    return utf8ToWide (text);
}

std::wstring recordedVersion (const wchar_t* valueName)
{
    std::wstring text;
    queryVersionValue (valueName, text);
    return normalisedVersion (text);
}
} // namespace

std::wstring normalisedVersion (const std::wstring& recorded)
{
    try
    {
        return versionToString (parseVersion (recorded));
    }
    catch (const std::exception&)
    {
        return versionToString ({});
    }
}

RecordedInstallation readRecordedInstallation()
{
    RecordedInstallation recorded;
    recorded.lastVersion = recordedVersion (product::kLastVersionValue);
    recorded.currentVersion = recordedVersion (product::kCurrentVersionValue);
    regQueryString (RegistryRoot::LocalMachine, product::kProductKey, product::kInstallPathValue, recorded.installPath);
    return recorded;
}

bool autostartAtStart (bool updateMode, bool option)
{
    std::wstring current;
    queryVersionValue (product::kCurrentVersionValue, current);
    if (! updateMode && current.empty())
        return option;
    // Turning autostart off leaves the record as it is and removes the desktop's own entry where
    // the platform has one (Linux): the option is on only while both say so, so that an update
    // never turns on again what the user turned off.
    std::wstring entry;
    return regQueryString (RegistryRoot::CurrentUser, product::kRunKey, product::kAutostartValue, entry) && autostartTextNamesProduct (entry)
           && autostartLinkPresent();
}

bool setVersionValue (bool perUser, const std::wstring& valueName, const std::wstring& text)
{
    return regSetString (versionRoot (perUser), product::kVersionKey, valueName, text);
}

bool setVersionNumberValue (bool perUser, const std::wstring& valueName, int32_t number)
{
    return setVersionValue (perUser, valueName, toDecimalString (number));
}

bool queryVersionValue (const std::wstring& valueName, std::wstring& result)
{
    return regQueryString (RegistryRoot::CurrentUser, product::kVersionKey, valueName, result)
           || regQueryString (RegistryRoot::LocalMachine, product::kVersionKey, valueName, result);
}

bool deleteVersionValue (bool perUser, const std::wstring& valueName)
{
    return regDeleteValue (versionRoot (perUser), product::kVersionKey, valueName);
}

bool autostartTextNamesProduct (const std::wstring& text)
{
    return text.find (executableFileName (product::kProductExecutable)) != std::wstring::npos;
}

void retireLastVersion (const FinishingInputs& inputs)
{
    if (inputs.lastVersion == inputs.version)
    {
        deleteVersionValue (true, product::kLastVersionValue);
        deleteVersionValue (false, product::kLastVersionValue);
        return;
    }
    if (inputs.registeredInstallPath.empty() || inputs.lastVersion.empty())
        return;

    // Through the install folder's handle: the version is one name inside it (a recorded text
    // that would reach elsewhere is refused), and a link planted at it is removed itself.
    FolderHandle::Status status = FolderHandle::Status::Failed;
    if (const std::unique_ptr<FolderHandle> install = FolderHandle::open (inputs.registeredInstallPath, status))
        install->removeTree (inputs.lastVersion);
    setVersionValue (true, product::kLastVersionValue, inputs.currentVersion);
    setVersionValue (false, product::kLastVersionValue, inputs.currentVersion);
}

void writeInstallRecords (const FinishingInputs& inputs)
{
    const RegistryRoot machine = RegistryRoot::LocalMachine;
    const std::wstring uninstaller = joinPath (inputs.installPath, executableFileName (product::kUninstallExecutable));
    regSetString (machine, product::kUninstallKey, L"DisplayName", inputs.displayName + L" " + inputs.version);
    regSetString (machine, product::kUninstallKey, L"UninstallString", quoted (uninstaller));
    regSetString (machine, product::kUninstallKey, L"DisplayIcon", productExecutablePath (inputs.installPath));
    regSetString (machine, product::kUninstallKey, L"DisplayVersion", inputs.version);
    regSetString (machine, product::kUninstallKey, L"Publisher", inputs.companyName);
    // What the system's list of installed programs shows and sorts by, and the two buttons it
    // must not offer: the product has no modify or repair mode.
    regSetString (machine, product::kUninstallKey, L"InstallLocation", inputs.installPath);
    uint64_t bytes = 0;
    directorySize (inputs.installPath, bytes);
    regSetNumber (machine, product::kUninstallKey, L"EstimatedSize", static_cast<uint32_t> (std::min<uint64_t> ((bytes + 1023) / 1024, 0xFFFFFFFFu)));
    regSetString (machine, product::kUninstallKey, L"InstallDate", installDate());
    regSetNumber (machine, product::kUninstallKey, L"NoModify", 1);
    regSetNumber (machine, product::kUninstallKey, L"NoRepair", 1);
    regSetString (machine, product::kProductKey, product::kInstallPathValue, inputs.installPath);
    setVersionValue (true, product::kCurrentVersionValue, inputs.version);
    setVersionValue (false, product::kCurrentVersionValue, inputs.version);
    setVersionNumberValue (true, product::kLastCheckTimeValue, 0);
    setVersionNumberValue (false, product::kLastCheckTimeValue, 0);
}

void writeAutostartEntry (const FinishingInputs& inputs)
{
    regSetString (RegistryRoot::CurrentUser, product::kRunKey, product::kAutostartValue,
                  quoted (productExecutablePath (inputs.installPath)) + product::kAutostartArgument);
}
