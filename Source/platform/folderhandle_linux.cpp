/*
 * Implements the folder operations on Linux with descriptors and the *at family of calls. Names
 * arrive as wide strings, are turned into UTF-8 and checked to be a single element, then resolved
 * against the descriptor held in native_, so a change to the folders above cannot redirect them.
 * Operations that report an error save errno through remember before cleaning up, and lastError
 * returns that saved value. Held files add an flock that lasts as long as their descriptor.
 */
#include "folderhandle.h"

#include "descriptorio_linux.h"
#include "twstring.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// A copy of errno for each thread, since close or unlinkat during cleanup may overwrite the
// original. Success does not reset it.
thread_local int lastErrorNumber = 0;

// Passes its argument through, so it can wrap a whole return expression. It has to run before any
// other call that could change errno.
bool remember (bool succeeded)
{
    if (! succeeded)
        lastErrorNumber = errno;
    return succeeded;
}

// A name of one element: anything else could reach past the folder.
bool singleElement (const std::string& name)
{
    return ! name.empty() && name != "." && name != ".." && name.find ('/') == std::string::npos;
}

int folderOf (intptr_t native)
{
    return static_cast<int> (native);
}

FolderHandle::Kind kindOfMode (mode_t mode)
{
    if (S_ISREG (mode))
        return FolderHandle::Kind::File;
    if (S_ISDIR (mode))
        return FolderHandle::Kind::Folder;
    if (S_ISLNK (mode))
        return FolderHandle::Kind::Link;
    return FolderHandle::Kind::Other;
}

FolderHandle::Status statusOfOpenError (int error)
{
    if (error == ENOENT)
        return FolderHandle::Status::Missing;
    if (error == ELOOP)
        return FolderHandle::Status::Link;
    if (error == ENOTDIR)
        return FolderHandle::Status::NotFolder;
    return FolderHandle::Status::Failed;
}

// Whether an owner is root or this process's account.
bool trustedOwner (uid_t owner)
{
    // The effective account is compared, as that is the one file access is checked against.
    return owner == 0 || owner == geteuid();
}

// A file of the folder opened without following a link at its name, and only if it is a plain file.
int openPlainFile (int folder, const std::string& name, int flags)
{
    if (! singleElement (name))
    {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK keeps the open from waiting on a pipe with no partner, and O_NOCTTY keeps a
    // terminal from becoming the process's own; the type can be checked only after opening.
    const int file = openat (folder, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return -1;
    struct stat status
    {};
    // Asks the descriptor, not the name, so the file checked is the very one opened.
    if (fstat (file, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        close (file);
        errno = EINVAL;
        return -1;
    }
    return file;
}
} // namespace

std::unique_ptr<FolderHandle> FolderHandle::_openPath (const std::wstring& path, bool followLast, Status& status)
{
    const std::string name = toUtf8 (path);
    // O_NOFOLLOW refuses a link at the last element only: the folders above may be links.
    const int folder = ::open (name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLast ? 0 : O_NOFOLLOW));
    if (folder < 0)
    {
        remember (false);
        status = statusOfOpenError (errno);
        return nullptr;
    }
    status = Status::Ok;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<FolderHandle> (new FolderHandle (path, folder));
}

bool FolderHandle::isSingleName (const std::wstring& name)
{
    return singleElement (toUtf8 (name));
}

FolderHandle::~FolderHandle()
{
    close (folderOf (native_));
}

std::unique_ptr<FolderHandle> FolderHandle::child (const std::wstring& name, Status& status) const
{
    const std::string element = toUtf8 (name);
    if (! singleElement (element))
    {
        errno = EINVAL;
        remember (false);
        status = Status::Failed;
        return nullptr;
    }
    // Relative to the held descriptor: renaming or replacing a folder higher up does not change
    // where this looks.
    const int folder = openat (folderOf (native_), element.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
    {
        remember (false);
        status = statusOfOpenError (errno);
        return nullptr;
    }
    status = Status::Ok;
    // Avoids a doubled slash: "/" and "usr" give "/usr", "/opt" and "app" give "/opt/app". The
    // joined text is a label; later calls on the child go through its descriptor.
    const std::wstring joined = path_.empty() || path_.back() == L'/' ? path_ + name : path_ + L"/" + name;
    return std::unique_ptr<FolderHandle> (new FolderHandle (joined, folder));
}

std::unique_ptr<FolderHandle> FolderHandle::makeChild (const std::wstring& name, Status& status, bool) const
{
    const std::string element = toUtf8 (name);
    // An existing name is no error here, because child then decides whether it is a folder that
    // may be opened. A name that is not a single element skips the mkdirat and is refused by child
    // with EINVAL.
    if (singleElement (element) && mkdirat (folderOf (native_), element.c_str(), 0755) != 0 && errno != EEXIST)
    {
        remember (false);
        status = Status::Failed;
        return nullptr;
    }
    return child (name, status);
}

FolderHandle::Kind FolderHandle::kindOf (const std::wstring& name) const
{
    const std::string element = toUtf8 (name);
    struct stat status
    {};
    // Every failure reads as Missing, a refused access or an unusable name included, and lastError
    // is not updated.
    if (! singleElement (element) || fstatat (folderOf (native_), element.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Missing;
    return kindOfMode (status.st_mode);
}

bool FolderHandle::removeFile (const std::wstring& name) const
{
    const std::string element = toUtf8 (name);
    if (! singleElement (element))
    {
        errno = EINVAL;
        return remember (false);
    }
    // Without AT_REMOVEDIR, unlinkat refuses a real folder and removes a link itself.
    return remember (unlinkat (folderOf (native_), element.c_str(), 0) == 0);
}

// Nothing to do: removing a name depends on the rights of the folder, not on the write permission
// of the file.
void FolderHandle::_makeRemovable (const std::wstring&) const {}

bool FolderHandle::removeEmptyFolder (const std::wstring& name) const
{
    const std::string element = toUtf8 (name);
    if (! singleElement (element))
    {
        errno = EINVAL;
        return remember (false);
    }
    // AT_REMOVEDIR on a link fails (ENOTDIR): the link's target is never touched.
    return remember (unlinkat (folderOf (native_), element.c_str(), AT_REMOVEDIR) == 0);
}

bool FolderHandle::move (const std::wstring& name, const FolderHandle& destination, const std::wstring& newName, bool replace) const
{
    const std::string from = toUtf8 (name);
    const std::string to = toUtf8 (newName);
    if (! singleElement (from) || ! singleElement (to))
    {
        errno = EINVAL;
        return remember (false);
    }
    // rename acts on the names themselves, never on what a link at either of them points at.
    if (! replace)
    {
        struct stat status
        {};
        if (fstatat (folderOf (destination.native_), to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        {
            errno = EEXIST;
            return remember (false);
        }
    }
    return remember (renameat (folderOf (native_), from.c_str(), folderOf (destination.native_), to.c_str()) == 0);
}

bool FolderHandle::writeFile (const std::wstring& name, const void* data, size_t size, bool program) const
{
    const std::string element = toUtf8 (name);
    if (! singleElement (element))
    {
        errno = EINVAL;
        return remember (false);
    }
    const int folder = folderOf (native_);
    // For "a.txt" and process 4321 this is "a.txt.tmp-4321". It lies in the same folder, so the
    // final rename stays within one file system.
    const std::string temporary = element + ".tmp-" + std::to_string (getpid());
    unlinkat (folder, temporary.c_str(), 0); // left by a run that was killed (or planted there: a link goes itself)
    // O_EXCL guarantees a new file, and mode 0600 keeps other accounts from opening it until it is
    // complete.
    const int file = openat (folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return remember (false);
    // fchmod sets the final mode exactly, where a mode given at creation would be reduced by the
    // umask.
    bool ok = writeAll (file, data, size) && fchmod (file, program ? 0755 : 0644) == 0;
    // close comes first in the expression so that it runs even after a failed write; its own
    // failure counts, as it may report a late write error.
    ok = close (file) == 0 && ok;
    ok = ok && renameat (folder, temporary.c_str(), folder, element.c_str()) == 0;
    if (! ok)
    {
        // unlinkat may change errno, and the caller should see the first cause.
        const int error = errno;
        unlinkat (folder, temporary.c_str(), 0);
        errno = error;
    }
    return remember (ok);
}

bool FolderHandle::copyFrom (const std::wstring& source, const std::wstring& name) const
{
    const std::string element = toUtf8 (name);
    if (! singleElement (element))
    {
        errno = EINVAL;
        return remember (false);
    }
    const int from = ::open (toUtf8 (source).c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return remember (false);
    struct stat info
    {};
    fstat (from, &info);
    // O_NOFOLLOW: a link at the name fails the open instead of leading the write elsewhere. A file
    // there is emptied only if it is a plain file with no other name (a hard link planted there
    // would be another file's).
    const int to = openat (folderOf (native_), element.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                           info.st_mode & 0777);
    struct stat target
    {};
    // O_TRUNC is left out of the open so that nothing is lost before the checks pass; ftruncate
    // comes last for that reason. The link count must be exactly 1, so a file with a second name
    // is refused untouched.
    if (to < 0 || fstat (to, &target) != 0 || ! S_ISREG (target.st_mode) || target.st_nlink != 1 || ftruncate (to, 0) != 0)
    {
        // If the open itself failed, its own errno is kept; a refusal after opening is reported as
        // EINVAL.
        if (to >= 0)
            errno = EINVAL;
        remember (false);
        if (to >= 0)
            close (to);
        close (from);
        return false;
    }

    // The error is saved at once, before fchmod and close can replace errno.
    bool ok = copyContents (from, to) || remember (false);
    // The mode given to openat is cut by the umask and has no effect on an existing file, so it is
    // set again here.
    fchmod (to, info.st_mode & 0777);
    close (from);
    if (close (to) != 0)
        ok = remember (false);
    return ok;
}

bool FolderHandle::inUse (const std::wstring& name) const
{
    const std::string element = toUtf8 (name);
    if (! singleElement (element))
        return false;
    // The open is only a probe: without O_TRUNC it leaves the contents as they are.
    const int file = openat (folderOf (native_), element.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file >= 0)
    {
        close (file);
        return false;
    }
    // Only a running program's file counts as in use; a missing file or a refused access gives
    // false.
    return errno == ETXTBSY;
}

bool FolderHandle::makeDurable (const std::vector<std::wstring>&) const
{
    // syncfs covers the whole file system, so the list of names is not needed.
    return remember (syncfs (folderOf (native_)) == 0);
}

std::unique_ptr<FolderHandle::HeldFile> FolderHandle::createHeld (const std::wstring& name, const std::string& bytes) const
{
    const std::string element = toUtf8 (name);
    if (! singleElement (element))
    {
        errno = EINVAL;
        remember (false);
        return nullptr;
    }
    // Written and locked under a name no run reads, then given its own in one step: no other
    // process finds the file there unlocked or half written.
    const int folder = folderOf (native_);
    const std::string part = element + ".part";
    const int file = openat (folder, part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file < 0)
    {
        remember (false);
        return nullptr;
    }
    // Records whether the rename took place, so that the cleanup knows which of the two names to
    // remove.
    bool named = false;
    // The order matters: the lock is taken before any byte is written, the contents reach the disk
    // before the name appears, and the folder is synced last to make the name itself durable. The
    // lock belongs to the open file and so survives the rename. RENAME_NOREPLACE makes an existing
    // file fail the call.
    const bool made = flock (file, LOCK_EX | LOCK_NB) == 0 && writeAll (file, bytes) && fsync (file) == 0
                      && (named = renameat2 (folder, part.c_str(), folder, element.c_str(), RENAME_NOREPLACE) == 0) && fsync (folder) == 0;
    if (! made)
    {
        remember (false);
        // If only the folder's fsync failed, the file already has its final name and is removed
        // under that; after an earlier failure the ".part" name goes.
        unlinkat (folder, named ? element.c_str() : part.c_str(), 0);
        close (file);
        return nullptr;
    }
    return std::unique_ptr<HeldFile> (new HeldFile (file, native_, name));
}

std::unique_ptr<FolderHandle::HeldFile> FolderHandle::hold (const std::wstring& name, bool& heldElsewhere) const
{
    heldElsewhere = false;
    // Opened for both, since the holder may read the file and append to it.
    const int file = openPlainFile (folderOf (native_), toUtf8 (name), O_RDWR);
    if (file < 0)
    {
        remember (false);
        return nullptr;
    }
    // LOCK_NB returns at once instead of waiting. EWOULDBLOCK means another open of the file has
    // the lock; other errors leave heldElsewhere false.
    if (flock (file, LOCK_EX | LOCK_NB) != 0)
    {
        heldElsewhere = errno == EWOULDBLOCK;
        remember (false);
        close (file);
        return nullptr;
    }
    return std::unique_ptr<HeldFile> (new HeldFile (file, native_, name));
}

FolderHandle::HeldFile::~HeldFile()
{
    close (static_cast<int> (file_)); // lets go of the lock too
}

bool FolderHandle::HeldFile::read (std::string& bytes) const
{
    bytes.clear();
    // Reading and appending share one file position, so it is set back to the start first.
    return remember (lseek (static_cast<int> (file_), 0, SEEK_SET) == 0 && readAll (static_cast<int> (file_), bytes));
}

bool FolderHandle::HeldFile::appendDurably (const std::string& bytes) const
{
    const int file = static_cast<int> (file_);
    // Moves to the end each time, because a read may have left the position elsewhere; returns
    // true only after fsync has succeeded.
    return remember (lseek (file, 0, SEEK_END) >= 0 && writeAll (file, bytes) && fsync (file) == 0);
}

bool FolderHandle::HeldFile::ownedByTrustedAccount() const
{
    struct stat status
    {};
    return fstat (static_cast<int> (file_), &status) == 0 && trustedOwner (status.st_uid);
}

bool FolderHandle::HeldFile::remove()
{
    // The name is removed only while it still names the held file.
    const std::string element = toUtf8 (name_);
    struct stat held
    {};
    struct stat named
    {};
    if (fstat (static_cast<int> (file_), &held) != 0 || fstatat (folderOf (folder_), element.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return remember (false);
    // Device and inode number together identify a file, so a different file now under the name is
    // left alone and reported as ENOENT.
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino)
    {
        errno = ENOENT;
        return remember (false);
    }
    return remember (unlinkat (folderOf (folder_), element.c_str(), 0) == 0);
}

// Opening "." afresh gives the listing a position of its own, so each call starts at the first
// entry; a duplicated descriptor would share its position. Entries come with their own kind, links
// unresolved.
bool FolderHandle::list (const std::function<void (const std::wstring& name, Kind kind)>& visit) const
{
    // A second descriptor for the listing: fdopendir takes over the one it is given.
    const int copy = openat (folderOf (native_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return remember (false);
    DIR* directory = fdopendir (copy);
    if (directory == nullptr)
    {
        remember (false);
        // Needed only here: once fdopendir succeeds, closedir closes the descriptor.
        close (copy);
        return false;
    }
    // readdir returns null both at the end and on an error; only errno tells them apart, so it
    // must be zero before each call.
    errno = 0;
    while (const dirent* entry = readdir (directory))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        Kind kind = Kind::Other;
        switch (entry->d_type)
        {
            case DT_REG: kind = Kind::File; break;
            case DT_DIR: kind = Kind::Folder; break;
            case DT_LNK: kind = Kind::Link; break;
            // Some file systems do not give the type with the entry, so it is looked up. An entry
            // that cannot be looked up, for instance because it has just vanished, is passed on as
            // Missing.
            case DT_UNKNOWN:
            {
                struct stat status
                {};
                kind = fstatat (folderOf (native_), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ? kindOfMode (status.st_mode) : Kind::Missing;
                break;
            }
            default: break;
        }
        visit (utf8ToWide (name), kind);
        // The visitor or the lookup above may have set errno.
        errno = 0;
    }
    // Taken before closedir, which could change errno.
    const bool complete = errno == 0;
    remember (complete);
    closedir (directory);
    return complete;
}

// A folder of root with mode 0755 passes; 0775 fails, as 0775 & 0022 leaves 0020, the group's
// write bit. The owner is checked as well, since an owner can change the mode at will. A refusal
// on these grounds does not set lastError.
bool FolderHandle::closedToOthers() const
{
    struct stat status
    {};
    if (fstat (folderOf (native_), &status) != 0 || ! S_ISDIR (status.st_mode))
        return remember (false);
    // With an access list, the group bits are its mask: no write there, no write for any entry.
    return trustedOwner (status.st_uid) && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool FolderHandle::ownedByTrustedAccount (const std::wstring& name) const
{
    const std::string element = toUtf8 (name);
    struct stat status
    {};
    // For a link, the owner of the link itself counts, not that of its target.
    return singleElement (element) && fstatat (folderOf (native_), element.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
           && trustedOwner (status.st_uid);
}

uint32_t FolderHandle::lastError()
{
    // Meaningful only after a call that reported failure, as an earlier error stays stored.
    return static_cast<uint32_t> (lastErrorNumber);
}
