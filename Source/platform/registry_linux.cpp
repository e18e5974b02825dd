#include "registry.h"

#include "folderhandle.h"
#include "productfacts.h"
#include "twdesktopaccount.h"
#include "twpath.h"
#include "twstring.h"
#include "twuserfolders.h"

#include <cstdint>
#include <optional>
#include <sqlite3.h>
#include <unistd.h>

// Each root is one SQLite database:
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/Brannock/HKEY_CURRENT_USER.db
//   HKEY_LOCAL_MACHINE  /var/lib/Brannock/HKEY_LOCAL_MACHINE.db for root, else
//                       $XDG_DATA_HOME/Brannock/HKEY_LOCAL_MACHINE.db (a per-user install keeps its
//                       own machine records)
// Table "keys" holds every key path ("\"-separated, as on Windows, parents included), table
// "registry_values" the values with their registry type: 1 a string (TEXT), 4 a 32-bit number
// (INTEGER), anything else kept as written. Paths and names use SQLite's NOCASE collation.
// Writes are transactions, so the product and its uninstaller may read at the same time.
namespace
{
constexpr int kStringType = 1; // REG_SZ
constexpr int kNumberType = 4; // REG_DWORD
constexpr int kBusyTimeoutMs = 5000;

const char* const kSchema = "CREATE TABLE IF NOT EXISTS keys (path TEXT NOT NULL COLLATE NOCASE PRIMARY KEY);"
                            "CREATE TABLE IF NOT EXISTS registry_values ("
                            " key TEXT NOT NULL COLLATE NOCASE,"
                            " name TEXT NOT NULL COLLATE NOCASE,"
                            " type INTEGER NOT NULL,"
                            " data,"
                            " PRIMARY KEY (key, name));";

std::wstring databaseFolder (RegistryRoot root)
{
    if (root == RegistryRoot::CurrentUser)
    {
        const std::wstring config = twConfigHome();
        return config.empty() ? std::wstring() : joinPath (config, product::kCompanyWord);
    }
    if (geteuid() == 0)
        return twSystemFolder (joinPath (L"/var/lib", product::kCompanyWord));
    const std::wstring data = twDataHome();
    return data.empty() ? std::wstring() : joinPath (data, product::kCompanyWord);
}

std::wstring databasePath (RegistryRoot root)
{
    const std::wstring folder = databaseFolder (root);
    if (folder.empty())
        return {};
    return folder + (root == RegistryRoot::CurrentUser ? L"/HKEY_CURRENT_USER.db" : L"/HKEY_LOCAL_MACHINE.db");
}

// "\Software\\Brannock\" and "Software\Brannock" name the same key.
std::string normalisedKey (const std::wstring& subKey)
{
    std::wstring key;
    for (const wchar_t c : subKey)
        if (c != L'\\' || (! key.empty() && key.back() != L'\\'))
            key.push_back (c);
    while (! key.empty() && key.back() == L'\\')
        key.pop_back();
    return toUtf8 (key);
}

class Database
{
public:
    Database (RegistryRoot root, bool forWriting)
    {
        // The current user's records are the desktop user's, kept and written as that user.
        if (root == RegistryRoot::CurrentUser)
            asUser_.emplace();
        const std::wstring path = databasePath (root);
        if (path.empty())
            return;
        // Run as root, the database may lie in a user's own folders, which the user may change
        // meanwhile: its folder is made through the handle of the one above (never through a
        // link), and SQLite refuses a path that holds a link.
        const std::wstring folder = databaseFolder (root);
        const size_t cut = folder.rfind (L'/');
        FolderHandle::Status status = FolderHandle::Status::Failed;
        if (forWriting
            && (cut == std::wstring::npos || FolderHandle::openBelow (folder.substr (0, cut), folder.substr (cut + 1), true, status) == nullptr))
            return;
        const int flags = (forWriting ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY)
                          | (geteuid() == 0 ? SQLITE_OPEN_NOFOLLOW : 0);
        if (sqlite3_open_v2 (toUtf8 (path).c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        {
            _close();
            return;
        }
        sqlite3_busy_timeout (db_, kBusyTimeoutMs);
        if (forWriting && ! execute (kSchema))
            _close();
    }

    ~Database() { _close(); }

    Database (const Database&) = delete;
    Database& operator= (const Database&) = delete;

    bool isOpen() const { return db_ != nullptr; }

    bool execute (const char* sql) { return sqlite3_exec (db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    sqlite3* handle() const { return db_; }

private:
    void _close()
    {
        sqlite3_close_v2 (db_);
        db_ = nullptr;
    }

    std::optional<TwAsDesktopUser> asUser_;
    sqlite3* db_ = nullptr;
};

class Statement
{
public:
    Statement (sqlite3* db, const char* sql)
    {
        if (db == nullptr || sqlite3_prepare_v2 (db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }

    ~Statement() { sqlite3_finalize (statement_); }

    Statement (const Statement&) = delete;
    Statement& operator= (const Statement&) = delete;

    bool isValid() const { return statement_ != nullptr; }

    Statement& bind (int index, const std::string& text)
    {
        if (statement_ != nullptr)
            sqlite3_bind_text (statement_, index, text.data(), static_cast<int> (text.size()), SQLITE_TRANSIENT);
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return statement_ != nullptr ? sqlite3_step (statement_) : SQLITE_MISUSE; }

    sqlite3_stmt* handle() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

bool keyExists (sqlite3* db, const std::string& key)
{
    Statement query (db, "SELECT 1 FROM keys WHERE path = ?1");
    return query.bind (1, key).step() == SQLITE_ROW;
}

// UTF-16 units of the text, as the Windows registry would store it.
size_t utf16Length (const std::wstring& text)
{
    size_t units = 0;
    for (const wchar_t c : text)
        units += static_cast<uint32_t> (c) > 0xFFFF ? 2 : 1;
    return units;
}

// Writes one value, making its key and every parent key, in one transaction.
template <typename BindData>
bool setValue (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, int type, BindData bindData)
{
    Database database (root, true);
    if (! database.isOpen() || ! database.execute ("BEGIN IMMEDIATE"))
        return false;

    const std::string key = normalisedKey (subKey);
    bool written = true;
    for (size_t end = key.find ('\\'); written; end = key.find ('\\', end + 1))
    {
        Statement insert (database.handle(), "INSERT OR IGNORE INTO keys (path) VALUES (?1)");
        written = insert.bind (1, key.substr (0, end)).step() == SQLITE_DONE;
        if (end == std::string::npos)
            break;
    }

    if (written)
    {
        Statement insert (database.handle(), "INSERT OR REPLACE INTO registry_values (key, name, type, data) VALUES (?1, ?2, ?3, ?4)");
        insert.bind (1, key).bind (2, toUtf8 (valueName));
        sqlite3_bind_int (insert.handle(), 3, type);
        bindData (insert);
        written = insert.step() == SQLITE_DONE;
    }

    if (written && database.execute ("COMMIT"))
        return true;
    database.execute ("ROLLBACK");
    return false;
}
} // namespace

bool regSetString (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, const std::wstring& text)
{
    return setValue (root, subKey, valueName, kStringType, [&text] (Statement& insert) { insert.bind (4, toUtf8 (text)); });
}

bool regSetNumber (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, uint32_t number)
{
    return setValue (root, subKey, valueName, kNumberType,
                     [number] (Statement& insert) { sqlite3_bind_int64 (insert.handle(), 4, static_cast<sqlite3_int64> (number)); });
}

bool regQueryString (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, std::wstring& result)
{
    Database database (root, false);
    if (! database.isOpen())
        return false;

    const std::string key = normalisedKey (subKey);
    if (! keyExists (database.handle(), key))
        return false;

    Statement query (database.handle(), "SELECT type, data FROM registry_values WHERE key = ?1 AND name = ?2");
    if (query.bind (1, key).bind (2, toUtf8 (valueName)).step() != SQLITE_ROW)
        return false;

    const int type = sqlite3_column_int (query.handle(), 0);
    if (type == kStringType)
    {
        const auto* bytes = reinterpret_cast<const char*> (sqlite3_column_text (query.handle(), 1));
        const std::wstring text = utf8ToWide (bytes, sqlite3_column_bytes (query.handle(), 1));
        // Longer than the buffer with its terminating zero: unreadable, as on Windows.
        if ((utf16Length (text) + 1) * 2 > kRegistryQueryBufferBytes)
            return false;
        result = text.substr (0, text.find (L'\0'));
    }
    else if (type == kNumberType)
    {
        result = std::to_wstring (static_cast<uint32_t> (sqlite3_column_int64 (query.handle(), 1)));
    }
    return true;
}

bool regDeleteValue (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName)
{
    // Deleting never creates a database.
    if (! pathExists (databasePath (root)))
        return false;
    Database writable (root, true);
    if (! writable.isOpen())
        return false;

    const std::string key = normalisedKey (subKey);
    if (! keyExists (writable.handle(), key))
        return false;
    Statement remove (writable.handle(), "DELETE FROM registry_values WHERE key = ?1 AND name = ?2");
    return remove.bind (1, key).bind (2, toUtf8 (valueName)).step() == SQLITE_DONE && sqlite3_changes (writable.handle()) > 0;
}
