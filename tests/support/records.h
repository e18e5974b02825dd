#pragma once

#include "registry.h"

#include <cstdint>
#include <string>
#include <vector>

// What an installation leaves in the registry and the shell, read and written by the tests
// directly through the platform (the Windows registry and shell link object; on Linux the
// databases and desktop entries), not through the installer's own helpers.
namespace testsupport
{
// Removes every record and link an installation makes: the product, version, uninstall and Run
// records, the desktop, start-menu, startup and taskbar links, the product's icons and the
// desktop's autostart entry. Tests start and end with it.
void clearInstallState();
// Only the registry part of it.
void clearRegistryRecords();
// Only the icons and the autostart entry (Linux; Windows has neither).
void clearDesktopIntegration();

// Makes the shell folders a session may lack, which the installer fills but never creates: on
// Linux the desktop (~/Desktop) and the all-users startup folder; Windows always has them.
void prepareShellFolders();

// Install folders below base with blanks and, as far as the platform's links can hold them, the
// characters a launcher's command line would otherwise interpret (Wine keeps a link's target in
// the ANSI code page, so there the names stay within it).
std::vector<std::wstring> unusualInstallFolders (const std::wstring& base);

// Writes a value of any registry type (1 string, 3 binary, 4 32-bit number) with the given
// bytes (UTF-16 text with its zero for strings on Windows, UTF-8 on Linux).
bool writeRawValue (RegistryRoot root, const std::wstring& key, const std::wstring& name, uint32_t type, const std::string& bytes);

// A string value's bytes as the platform stores them: UTF-16 with or without its terminating zero
// on Windows, UTF-8 (never terminated) on Linux.
std::string storedStringBytes (const std::wstring& text, bool withZero);

// The bytes of a string value of 'd's, stored without its zero, that fills the query buffer
// exactly (512 UTF-16 units on Windows; 511 characters on Linux, one being kept for the zero).
std::string bufferFillingStringBytes();

// Reads a value: its type and, for strings, its text and the stored byte count as Windows counts
// it (UTF-16 units with the zero, times 2). False if there is no such value.
struct RawValue
{
    uint32_t type = 0;
    std::wstring text; // a string value's text, up to its first zero
    std::string bytes; // the data exactly as the platform stores it
};
bool readRawValue (RegistryRoot root, const std::wstring& key, const std::wstring& name, RawValue& value);

// The fields of a link file.
struct LinkFields
{
    std::wstring target;
    std::wstring arguments;
    std::wstring description;
    std::wstring workingDirectory;
    std::wstring iconPath;
};
bool readLink (const std::wstring& linkPath, LinkFields& fields);

// What the platform's checker of link files says of one: on Linux everything desktop-file-validate
// prints about the entry (nothing for a clean one), or why it could not be run or failed. Windows
// has no such checker for the shell's own links: empty.
std::string linkCheckReport (const std::wstring& linkPath);

// The icon a link starting the executable names: on Windows the executable, on Linux the
// product's name in the user's icon theme.
std::wstring linkIconOf (const std::wstring& executable);

// The sizes at which the product's icon is installed for the links, ascending, each read back as
// a square PNG image of its folder's size (0 for a file that is not one, and for any other file of
// the product's name beside it): on Linux from the hicolor theme of $XDG_DATA_HOME (else
// ~/.local/share). Windows installs none.
std::vector<int> installedIconSizes();
// The sizes an installation installs: on Linux those of the installer's icon group (16, 24, 32,
// 48 and 256 pixels); none on Windows, where links name the executable's own icon.
std::vector<int> productIconSizes();

// Where the desktop's autostart entry of the product lives: on Linux
// $XDG_CONFIG_HOME/autostart/tarnwick.desktop (else below ~/.config). Empty on Windows, where the
// Run record is the only autostart entry.
std::wstring autostartLinkPath();
} // namespace testsupport
