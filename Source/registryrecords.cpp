#include "registryrecords.h"

#include "installer.h"

// The registry records are not kept yet: no earlier installation is ever found and a finished
// installation records nothing.

std::wstring queryRecordedVersion (const std::wstring&)
{
    return {};
}

std::wstring queryRecordedInstallPath()
{
    return {};
}

bool readAutostartEntryMentionsProduct()
{
    return false;
}

void InstallerApp::retireLastVersion() {}

void InstallerApp::writeInstallRecords() {}

void InstallerApp::writeAutostartEntry() {}
