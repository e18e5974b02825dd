#include "installer.h"

// Shortcuts and shell integration are not made yet: the finishing steps leave the shell as it is.

void InstallerApp::refreshTaskbarPin() {}

void InstallerApp::cleanBrowserCache() {}

void InstallerApp::removeLegacyShortcuts (const std::wstring&) {}

void InstallerApp::createDesktopShortcut() {}

void InstallerApp::createStartMenuShortcut() {}
