#include "records.h"

#include "filesystem.h"
#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"
#include "twuserfolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{
namespace
{
// The current user's records lie under the configuration home. The machine's lie in the system
// folder for root, and in the data home for an account that could not write there, so the
// effective user decides which file a test sees.
std::string databasePath (RegistryRoot root)
{
    if (root == RegistryRoot::CurrentUser)
        return toUtf8 (twConfigHome() + L"/Brannock/HKEY_CURRENT_USER.db");
    const std::wstring folder = geteuid() == 0 ? twSystemFolder (L"/var/lib/Brannock") : twDataHome() + L"/Brannock";
    return toUtf8 (folder + L"/HKEY_LOCAL_MACHINE.db");
}

// Parent keys are listed with their children, as the installer's writer does.
bool insertKeys (sqlite3* db, const std::string& key)
{
    for (size_t end = key.find ('\\');; end = key.find ('\\', end + 1))
    {
        const std::string path = key.substr (0, end);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2 (db, "INSERT OR IGNORE INTO keys (path) VALUES (?1)", -1, &insert, nullptr);
        sqlite3_bind_text (insert, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        const bool done = sqlite3_step (insert) == SQLITE_DONE;
        sqlite3_finalize (insert);
        if (! done)
            return false;
        // At the last segment find() has given npos, and substr() has taken the whole key. The
        // test has to come after the insert, or the key itself would be left out.
        if (end == std::string::npos)
            return true;
    }
}

// The user's folders as the XDG rules give them, read here from the environment itself.
std::wstring userFolder (const char* variable, const wchar_t* underHome)
{
    const std::wstring set = environment (variable);
    // An unset variable reads as empty here, so unset and empty both fall back to the folder under
    // HOME.
    return ! set.empty() ? set : environment ("HOME") + underHome;
}

std::wstring hicolorTheme()
{
    return userFolder ("XDG_DATA_HOME", L"/.local/share") + L"/icons/hicolor";
}

// The folders of the theme, "16x16" and the like.
std::vector<std::wstring> iconSizeFolders()
{
    std::vector<std::wstring> names;
    listDirectory (hicolorTheme(), L"*", [&names] (const std::wstring& name, bool isDirectory) {
        if (isDirectory && name != L"." && name != L"..")
            names.push_back (name);
    });
    return names;
}

// Takes the highest byte first, as PNG stores its numbers: 00 00 01 00 gives 256. The caller must
// make sure that four bytes follow the position.
uint32_t bigEndian32 (const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // The cast to an unsigned byte keeps values from 0x80 up from being sign-extended over the
    // bytes already gathered.
    for (size_t i = at; i < at + 4; ++i)
        value = value << 8 | static_cast<uint8_t> (bytes[i]);
    return value;
}

// "\s", "\n", "\t", "\r", "\\" of a desktop entry's string value.
std::string unescape (const std::string& text)
{
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A backslash at the very end has nothing to escape and is kept as it is. Before a
        // character without a meaning of its own, the backslash is dropped and the character
        // stays, which also covers the doubled backslash.
        if (text[i] == '\\' && i + 1 < text.size())
        {
            const char c = text[++i];
            plain += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
        else
        {
            plain += text[i];
        }
    }
    return plain;
}
} // namespace

void clearRegistryRecords()
{
    // The machine's records of a root-run test must lie in a staging root, never in /var/lib.
    if (geteuid() == 0 && std::getenv ("TW_SYSTEM_ROOT") == nullptr)
    {
        std::fprintf (stderr, "TW_SYSTEM_ROOT is not set: run the test through scripts/isolated-run.sh\n");
        std::abort();
    }
    // Deletes the whole database files. A missing file is no error, so the result is ignored;
    // writeRawValue() makes the file and its tables again.
    for (const RegistryRoot root : { RegistryRoot::CurrentUser, RegistryRoot::LocalMachine })
        std::remove (databasePath (root).c_str());
}

void prepareShellFolders()
{
    ensureDirectory (twHomeFolder() + L"/Desktop");
    ensureDirectory (twSystemFolder (L"/etc/xdg/autostart"));
}

std::vector<std::wstring> unusualInstallFolders (const std::wstring& base)
{
    // The second name holds blanks, non-ASCII letters and the characters that need escaping in an
    // Exec line: quote, dollar, backtick, percent and backslash. On Linux the backslash is an
    // ordinary character of a file name.
    return { base + L"/Brannock/Tarnwick", base + L"/My Games/安装 \"$HOME\" `id` 100% \\x" };
}

// Strings are kept as UTF-8 with no closing zero, so the flag makes no difference here.
std::string storedStringBytes (const std::wstring& text, bool)
{
    return toUtf8 (text);
}

std::string bufferFillingStringBytes()
{
    // One character short of half the buffer's size: a buffer of 1024 bytes would give 511
    // characters.
    return std::string (kRegistryQueryBufferBytes / 2 - 1, 'd');
}

bool writeRawValue (RegistryRoot root, const std::wstring& key, const std::wstring& name, uint32_t type, const std::string& bytes)
{
    sqlite3* db = nullptr;
    bool written = sqlite3_open (databasePath (root).c_str(), &db) == SQLITE_OK
                   && sqlite3_exec (db,
                                    "CREATE TABLE IF NOT EXISTS keys (path TEXT NOT NULL COLLATE NOCASE PRIMARY KEY);"
                                    "CREATE TABLE IF NOT EXISTS registry_values (key TEXT NOT NULL COLLATE NOCASE,"
                                    " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data, PRIMARY KEY (key, name));",
                                    nullptr, nullptr, nullptr)
                          == SQLITE_OK
                   && insertKeys (db, toUtf8 (key));
    if (written)
    {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2 (db, "INSERT OR REPLACE INTO registry_values (key, name, type, data) VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr);
        sqlite3_bind_text (insert, 1, toUtf8 (key).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text (insert, 2, toUtf8 (name).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int (insert, 3, static_cast<int> (type));
        if (type == 1)
            sqlite3_bind_text (insert, 4, bytes.data(), static_cast<int> (bytes.size()), SQLITE_TRANSIENT);
        else if (type == 4 && bytes.size() == 4)
            sqlite3_bind_int64 (insert, 4,
                                static_cast<uint8_t> (bytes[0]) | static_cast<uint8_t> (bytes[1]) << 8 | static_cast<uint8_t> (bytes[2]) << 16
                                    | static_cast<int64_t> (static_cast<uint8_t> (bytes[3])) << 24);
        else
            sqlite3_bind_blob (insert, 4, bytes.data(), static_cast<int> (bytes.size()), SQLITE_TRANSIENT);
        written = sqlite3_step (insert) == SQLITE_DONE;
        sqlite3_finalize (insert);
    }
    sqlite3_close (db);
    return written;
}

// Returns false if the database, the table or the row is missing, and then leaves the caller's
// value untouched.
bool readRawValue (RegistryRoot root, const std::wstring& key, const std::wstring& name, RawValue& value)
{
    sqlite3* db = nullptr;
    bool found = false;
    // Opened read-only so that looking for a record never creates the database.
    if (sqlite3_open_v2 (databasePath (root).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2 (db, "SELECT type, data FROM registry_values WHERE key = ?1 AND name = ?2", -1, &query, nullptr);
        sqlite3_bind_text (query, 1, toUtf8 (key).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text (query, 2, toUtf8 (name).c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step (query) == SQLITE_ROW)
        {
            found = true;
            value.type = static_cast<uint32_t> (sqlite3_column_int (query, 0));
            const auto* data = static_cast<const char*> (sqlite3_column_blob (query, 1));
            // SQLite gives a null pointer for a blob of length zero, which must not reach the
            // string constructor.
            value.bytes = data != nullptr ? std::string (data, static_cast<size_t> (sqlite3_column_bytes (query, 1))) : std::string();
            // The text ends at the first zero while the bytes keep everything, so a test can tell
            // a stored terminator from none.
            if (value.type == 1)
                value.text = utf8ToWide (value.bytes.substr (0, value.bytes.find ('\0')));
        }
        sqlite3_finalize (query);
    }
    sqlite3_close (db);
    return found;
}

// Reads the entry line by line and succeeds only if it finds an Exec value that starts with a
// quote. Fields whose keys are absent keep what the caller had in them.
bool readLink (const std::wstring& linkPath, LinkFields& fields)
{
    std::ifstream in (toUtf8 (linkPath));
    std::string line;
    bool entry = false;
    bool hasExec = false;
    while (std::getline (in, line))
    {
        if (line == "[Desktop Entry]")
            entry = true;
        // Split at the first equals sign, so a value may hold further ones.
        const size_t equals = line.find ('=');
        if (! entry || equals == std::string::npos)
            continue;
        const std::string key = line.substr (0, equals);
        // The general string escapes are undone before the quoting of Exec is looked at. A single
        // backslash in a path therefore stands as four in the file: two are left after this step,
        // and one after the loop below.
        const std::wstring value = utf8ToWide (unescape (line.substr (equals + 1)));
        if (key == "Name")
            fields.description = value;
        else if (key == "Path")
            fields.workingDirectory = value;
        else if (key == "Icon")
            fields.iconPath = value;
        else if (key == "Exec" && value.size() >= 2 && value[0] == L'"')
        {
            // "target" [arguments]; inside the quotes \" \` \$ \\ stand for the character, %% for %.
            size_t i = 1;
            std::wstring target;
            for (; i < value.size() && value[i] != L'"'; ++i)
            {
                if (value[i] == L'\\' && i + 1 < value.size())
                    ++i;
                target += value[i];
                if (value[i] == L'%' && i + 1 < value.size() && value[i + 1] == L'%')
                    ++i;
            }
            fields.target = target;
            // Skips the closing quote and the blank after it. For "/a/b" --x the quote is at index
            // 5, so the arguments start at 7. They are taken as they stand, without undoing any
            // quoting.
            fields.arguments = i + 2 < value.size() ? value.substr (i + 2) : std::wstring();
            hasExec = true;
        }
    }
    return hasExec;
}

void clearDesktopIntegration()
{
    // Only the product's own files: a run outside the tests' throw-away home keeps the user's.
    for (const std::wstring& folder : iconSizeFolders())
        std::remove (toUtf8 (hicolorTheme() + L"/" + folder + L"/apps/tarnwick.png").c_str());
    std::remove (toUtf8 (autostartLinkPath()).c_str());
}

// Runs the validator and returns what it printed, plus a line if it failed. An empty result means
// that it exited with zero and said nothing.
std::string linkCheckReport (const std::wstring& linkPath)
{
    int output[2];
    if (pipe (output) != 0)
        return "no pipe for desktop-file-validate";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Both standard output and standard error go into the one pipe, so the report holds them in
    // the order they were written.
    posix_spawn_file_actions_adddup2 (&actions, output[1], 1);
    posix_spawn_file_actions_adddup2 (&actions, output[1], 2);
    posix_spawn_file_actions_addclose (&actions, output[0]);
    const std::string path = toUtf8 (linkPath);
    char* argv[] = { const_cast<char*> ("desktop-file-validate"), const_cast<char*> (path.c_str()), nullptr };
    pid_t child = 0;
    const int spawned = posix_spawnp (&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy (&actions);
    // The parent has to give up its writing end, or the read loop below would never see the end of
    // the data.
    close (output[1]);

    std::string report;
    char buffer[4096];
    // The pipe is drained before the child is waited for. A child with more output than the pipe
    // holds would otherwise block on writing while the parent blocked on waiting.
    for (ssize_t got = 0; (got = read (output[0], buffer, sizeof buffer)) != 0;)
    {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        report.append (buffer, static_cast<size_t> (got));
    }
    close (output[0]);
    // posix_spawnp() returns its error code instead of setting errno. This check comes before
    // waitpid(), as there is no child to wait for after a failure.
    if (spawned != 0)
        return "desktop-file-validate could not be started: " + std::string (std::strerror (spawned));

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR)
        continue;
    if (! WIFEXITED (status))
        report += "desktop-file-validate did not exit normally\n";
    else if (WEXITSTATUS (status) != 0)
        report += "desktop-file-validate exited with " + std::to_string (WEXITSTATUS (status)) + "\n";
    return report;
}

// The entry names its icon by theme name, not by path, so the executable plays no part.
std::wstring linkIconOf (const std::wstring&)
{
    return L"tarnwick";
}

std::vector<int> installedIconSizes()
{
    std::vector<int> sizes;
    for (const std::wstring& folder : iconSizeFolders())
    {
        const std::wstring apps = hicolorTheme() + L"/" + folder + L"/apps";
        listDirectory (apps, L"tarnwick*", [&] (const std::wstring& name, bool) {
            if (name == L"." || name == L"..")
                return;
            if (name != L"tarnwick.png")
            {
                sizes.push_back (0); // a file left beside the icon
                return;
            }
            // "NxN", and a PNG file whose header says N by N.
            const std::string bytes = readFile (apps + L"/" + name);
            const int side = std::atoi (toUtf8 (folder).c_str());
            const bool png = bytes.size() >= 24 && bytes.compare (0, 8, "\x89PNG\r\n\x1a\n") == 0 && bytes.compare (12, 4, "IHDR") == 0;
            const bool matches = png && folder == std::to_wstring (side) + L"x" + std::to_wstring (side)
                                 && bigEndian32 (bytes, 16) == static_cast<uint32_t> (side)
                                 && bigEndian32 (bytes, 20) == static_cast<uint32_t> (side);
            sizes.push_back (matches ? side : 0);
        });
    }
    std::sort (sizes.begin(), sizes.end());
    return sizes;
}

std::vector<int> productIconSizes()
{
    // In ascending order, like the sorted result of installedIconSizes().
    return { 16, 24, 32, 48, 256 };
}

std::wstring autostartLinkPath()
{
    return userFolder ("XDG_CONFIG_HOME", L"/.config") + L"/autostart/tarnwick.desktop";
}
} // namespace testsupport
