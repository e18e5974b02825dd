#pragma once

// The facts of the product this installer carries, each written once: its words, the file names
// it installs, the registry keys it is recorded under, the named objects by which a running copy
// is found, and the ids of the installer's own resources. Code that needs one of these names it
// from here; nothing repeats them as literals.
namespace product
{
// The words the installer stores in its settings at start-up and builds paths and records from.
constexpr const wchar_t* kCompanyWord = L"Brannock";
constexpr const wchar_t* kProductWord = L"Tarnwick";
constexpr const wchar_t* kDisplayName = L"Varnholt";

// Files of an installation (base names: the platform's executable suffix is added where they are
// used, see kExecutableSuffix).
constexpr const wchar_t* kProductExecutable = L"tarnwick";
constexpr const wchar_t* kUninstallExecutable = L"uninstall";
// The product's browser in its version folder, with its suffix: its name differs in case between
// the platforms' payloads.
extern const wchar_t* const kBrowserExecutableName;
// The suffix of executable files: ".exe" on Windows, none on Linux.
extern const wchar_t* const kExecutableSuffix;
// The argument the autostart entry starts the product with.
constexpr const wchar_t* kAutostartArgument = L" -auto";

// The journal a deployment keeps at the top of the install folder while it changes the folder:
// this prefix, the run's aside suffix, then the extension.
constexpr const wchar_t* kDeploymentJournalPrefix = L".tarnwick-install";
constexpr const wchar_t* kDeploymentJournalExtension = L".journal";

// The product's browser cache below the installer's per-user data folder, and the size above
// which the installer deletes it.
constexpr const wchar_t* kBrowserCacheFolder = L"qcefcache";
constexpr unsigned long long kBrowserCacheLimit = 209715200; // 200 MiB

// Shell links: the link the user may have pinned to the taskbar, and the start-menu folder
// (company, then product, below the programs folder).
constexpr const wchar_t* kBrowserLinkWord = L"TarnwickBrowser";
constexpr const wchar_t* kTaskbarPinFolder = L"Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar";

// Registry records. The uninstall entry and the product key ("InstallPath") under the machine's
// root; the version key under both roots; the autostart entry in the current user's Run key.
constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarnwick";
constexpr const wchar_t* kProductKey = L"Software\\Brannock\\Tarnwick";
constexpr const wchar_t* kVersionKey = L"Software\\Brannock\\Tarnwick\\version";
// The version key's values: the installed version, the one installed before it, and when the
// product last looked for an update.
constexpr const wchar_t* kCurrentVersionValue = L"current";
constexpr const wchar_t* kLastVersionValue = L"last";
constexpr const wchar_t* kLastCheckTimeValue = L"LastCheckTime";
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kAutostartValue = L"Tarnwick";
constexpr const wchar_t* kInstallPathValue = L"InstallPath";

// Named objects: the installer's single-instance mutex; the two mutexes a running product holds;
// the product's tray window and the message that asks it to exit.
constexpr const wchar_t* kInstallerMutexName = L"Installer-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_Tarnwick";
constexpr const wchar_t* kProductMutexFirst = L"SornetApp-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_acc";
constexpr const wchar_t* kProductMutexSecond = L"tarnwick_9a3c5e71-2b8d-4e60-b1f4-7c05d2e8a693";
constexpr const wchar_t* kProductTrayClass = L"SystrayClass";
constexpr const wchar_t* kProductTrayTitle = L"TarnwickTray-1234567890";
constexpr unsigned kProductExitMessage = 0x402;

// The installer's own resources: the payload archive and the images of the window.
constexpr const wchar_t* kPayloadResourceType = L"BINARY";
constexpr int kPayloadResourceId = 102;
constexpr const wchar_t* kImageResourceType = L"PNG";
constexpr int kLogoImageId = 103;
constexpr int kProgressFillImageId = 104;
constexpr int kProgressTrackImageId = 105;
constexpr int kCloseNormalImageId = 106;
constexpr int kCloseOverImageId = 107;
// Each image again at twice the size, for displays scaled beyond 100 %: its id plus this.
constexpr int kDoubleSizeImageOffset = 10;
// The installer's icon group (Windows: the executable's own icon; Linux: the .ico file itself,
// each of its images a PNG).
constexpr const wchar_t* kIconResourceType = L"ICON";
constexpr int kIconGroupId = 101;

// The product's name on a freedesktop desktop: its icon in the icon theme, and the file name of
// its autostart entry (with the link suffix).
constexpr const wchar_t* kDesktopName = L"tarnwick";

// The log's module tag of the installer's own code.
constexpr const char* kLogModule = "Launcher";

// The version of the product the installer carries, three numbers joined by "." (a build setting:
// each release's installer is built with its own, see productversion.cpp).
extern const wchar_t* const kProductVersion;
} // namespace product
