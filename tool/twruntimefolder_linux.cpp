/*
 * Chooses the folder for an account's lock files and sockets and turns object names into file
 * names inside it. The choice goes from the environment's folder to the login session's and then
 * to one in /tmp. twRuntimeFilePath() makes that choice anew at each call, so its results follow
 * the current environment and account.
 */
#include "twruntimefolder.h"

#include "twdesktopaccount.h"
#include "twstring.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// lstat makes a link fail the directory test, even one that leads to a proper folder. With closed,
// any right for group or others fails: 0700 passes, 0755 leaves 055 and does not.
bool ownFolderOf (const std::string& path, uid_t uid, bool closed)
{
    struct stat info
    {};
    return lstat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == uid && (! closed || (info.st_mode & 077) == 0);
}
} // namespace

std::wstring twRuntimeFolder()
{
    const TwDesktopAccountFacts& facts = twDesktopAccountFacts();
    const bool other = facts.account == TwDesktopAccount::Other;
    const char* variable = std::getenv ("XDG_RUNTIME_DIR");
    // The variable describes the process's own session, so it is not used for another account; a
    // relative value is passed over too.
    if (! other && variable != nullptr && variable[0] == '/')
        return utf8ToWide (variable);

    const uid_t uid = other ? static_cast<uid_t> (facts.uid) : geteuid();
    const std::string session = "/run/user/" + std::to_string (uid);
    if (ownFolderOf (session, uid, false))
        return utf8ToWide (session);

    // In the shared temporary folder: made as the account, and taken only while it is the
    // account's own and closed to others.
    const std::string own = "/tmp/Brannock-runtime-" + std::to_string (uid);
    const TwAsDesktopUser asUser;
    if (! ownFolderOf (own, uid, true))
        mkdir (own.c_str(), 0700);
    return utf8ToWide (own);
}

std::wstring twRuntimeFilePath (const std::wstring& name, const std::wstring& suffix)
{
    std::wstring file;
    for (const wchar_t c : name)
    {
        // A dot in first place is replaced as well: ".." becomes "_.". Names that differ only in
        // replaced characters share one file.
        const bool plain = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'_'
                           || (c == L'.' && ! file.empty());
        file.push_back (plain ? c : L'_');
    }
    return twRuntimeFolder() + L"/" + file + suffix;
}
