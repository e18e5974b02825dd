// Checks that a product folder has the shape the installer expects before it is packed: the
// product executable and the uninstaller at the top, a version folder named after the release, and
// nothing that the installer would refuse or could not recreate. Prints one line per fault.
// Usage: productcheck <windows|linux> <product version X.Y.Z> <folder>
// Exit status: 0 when the folder can be packed, 1 when it has faults, 2 on a usage error.

#include "entrynames.h"
#include "twstring.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct Target
{
    const char* name;
    const char* suffix; // of executables
    const char* magic;  // first bytes of an executable
    size_t magicSize;
};

const Target kWindows { "Windows", ".exe", "MZ", 2 };
const Target kLinux { "Linux", "", "\177ELF", 4 };

std::vector<std::string> faults;

void fault (const std::string& text)
{
    faults.push_back (text);
}

bool startsWith (const fs::path& file, const Target& target)
{
    std::ifstream in (file, std::ios::binary);
    char head[4] = {};
    in.read (head, static_cast<std::streamsize> (target.magicSize));
    return in.gcount() == static_cast<std::streamsize> (target.magicSize) && std::memcmp (head, target.magic, target.magicSize) == 0;
}

// One of the executables the installer starts or records, at the top of the folder.
void checkExecutable (const fs::path& folder, const std::string& word, const char* role, const Target& target)
{
    const std::string name = word + target.suffix;
    const fs::path file = folder / name;
    std::error_code error;
    const fs::file_status status = fs::symlink_status (file, error);
    if (! fs::exists (status))
        fault ("the " + std::string (role) + " \"" + name + "\" is missing at the top of the folder");
    else if (! fs::is_regular_file (status))
        fault ("\"" + name + "\" is not a plain file");
    else if (! startsWith (file, target))
        fault ("\"" + name + "\" is not a " + target.name + " program");
    else if (std::strcmp (target.suffix, "") == 0 && (status.permissions() & fs::perms::owner_exec) == fs::perms::none)
        fault ("\"" + name + "\" is not executable");
}

// Windows keeps none of these in a name, nor a name ending in a blank or a dot.
bool windowsRefusesName (const std::string& name)
{
    for (const unsigned char c : name)
        if (c < 0x20 || std::strchr ("<>:\"|?*\\", c) != nullptr)
            return true;
    return name.back() == ' ' || name.back() == '.';
}

// Every entry below the folder: a name the installer takes, and a plain file or folder (a link or
// a device would be packed as whatever it points to, or not at all).
void checkEntries (const fs::path& folder, bool windows)
{
    std::error_code error;
    fs::recursive_directory_iterator it (folder, fs::directory_options::none, error);
    if (error)
    {
        fault ("the folder cannot be read: " + error.message());
        return;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment (error))
    {
        if (error)
        {
            fault ("the folder cannot be read: " + error.message());
            return;
        }
        const std::string relative = it->path().lexically_relative (folder).generic_string();
        const std::wstring wide = utf8ToWide (relative);
        if (toUtf8 (wide) != relative)
        {
            fault ("\"" + relative + "\": the name is not UTF-8 text");
            continue;
        }
        if (! isSafeEntryPath (wide))
            fault ("\"" + relative + "\": the installer refuses this name (a device name of Windows)");
        else if (windows && windowsRefusesName (it->path().filename().string()))
            fault ("\"" + relative + "\": Windows cannot keep this name");

        const fs::file_status status = it->symlink_status (error);
        if (fs::is_symlink (status))
        {
            fault ("\"" + relative + "\" is a link; the payload holds only files and folders");
            it.disable_recursion_pending();
        }
        else if (! fs::is_regular_file (status) && ! fs::is_directory (status))
            fault ("\"" + relative + "\" is neither a file nor a folder");
    }
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4 || (std::strcmp (argv[1], "windows") != 0 && std::strcmp (argv[1], "linux") != 0))
    {
        std::fprintf (stderr, "usage: productcheck <windows|linux> <product version> <folder>\n");
        return 2;
    }
    const bool windows = std::strcmp (argv[1], "windows") == 0;
    const Target& target = windows ? kWindows : kLinux;
    const std::string version = argv[2];
    const fs::path folder = argv[3];

    std::error_code error;
    if (! fs::is_directory (folder, error))
    {
        std::printf ("%s: not a folder\n", argv[3]);
        return 1;
    }

    checkExecutable (folder, "tarnwick", "product executable", target);
    checkExecutable (folder, "uninstall", "uninstaller", target);

    const fs::file_status versionFolder = fs::symlink_status (folder / version, error);
    if (! fs::is_directory (versionFolder))
    {
        std::string found;
        for (const fs::directory_entry& entry : fs::directory_iterator (folder, error))
            if (entry.is_directory() && ! entry.is_symlink() && std::isdigit (static_cast<unsigned char> (entry.path().filename().string()[0])))
                found += (found.empty() ? "" : ", ") + ("\"" + entry.path().filename().string() + "\"");
        fault ("the version folder \"" + version + "\" is missing" + (found.empty() ? std::string() : " (found " + found + ")"));
    }

    checkEntries (folder, windows);

    for (const std::string& text : faults)
        std::printf ("%s: %s\n", argv[3], text.c_str());
    return faults.empty() ? 0 : 1;
}
