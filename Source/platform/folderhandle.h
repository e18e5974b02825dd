#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A folder opened once and held open, and the names inside it reached through it. The installer
// runs with administrator rights in folders that other accounts may be able to write to (an
// install folder on a second volume, the user's own profile): there a name can be swapped for a
// symbolic link or a junction at any moment, and a call by path would follow it elsewhere. Calls
// here take one name (a single path element, no separator) relative to a folder already opened,
// and never follow a link, junction or other reparse point at that name: they refuse it, or act
// on the link itself (removing it), never on what it points at.
class FolderHandle
{
public:
    enum class Status
    {
        Ok,
        Missing,   // no such name
        Link,      // a link, junction or other reparse point: not followed
        NotFolder, // a file where a folder was asked for
        Failed     // the system refused (lastError() says why)
    };

    enum class Kind
    {
        Missing,
        File,
        Folder,
        Link, // a symbolic link, junction or other reparse point (never followed)
        Other // a device, pipe or socket
    };

    // The folder at a full path. Links above it are followed (a relocated profile, a mounted
    // volume); the folder itself may not be one.
    static std::unique_ptr<FolderHandle> open (const std::wstring& path, Status& status);
    // The same, following a link at the folder itself too: for a folder that is the user's own
    // and may have been moved elsewhere so (a relocated temporary folder).
    static std::unique_ptr<FolderHandle> openFollowingLinks (const std::wstring& path, Status& status);
    // A folder below a root folder that the system names for the user (the profile's data, the
    // desktop, the temporary folder): the root is opened following links, as the system gives it;
    // each folder of the relative path below it is reached through the one above and never
    // followed if it is a link. With make, missing folders are made (with the rights their parent
    // passes down; a missing root by its path). A relative path with "." or ".." elements fails.
    static std::unique_ptr<FolderHandle> openBelow (const std::wstring& root, const std::wstring& relative, bool make, Status& status);

    ~FolderHandle();
    FolderHandle (const FolderHandle&) = delete;
    FolderHandle& operator= (const FolderHandle&) = delete;

    // The path it was opened by, joined with the names walked below it: for messages and for the
    // calls of other libraries that need a path.
    const std::wstring& path() const { return path_; }

    // A folder inside this one.
    std::unique_ptr<FolderHandle> child (const std::wstring& name, Status& status) const;
    // The folder inside this one, made first if missing (an existing folder is opened as it is).
    // A folder made with programRights gets the rights of the system's programs folder instead of
    // those this folder passes down (Windows: the system and the administrators change it, users
    // read and run; Linux: mode 0755 in any case).
    std::unique_ptr<FolderHandle> makeChild (const std::wstring& name, Status& status, bool programRights = false) const;

    Kind kindOf (const std::wstring& name) const;

    // Removes a file, or a link itself. A file a running program runs from (Windows) fails with
    // ERROR_USER_MAPPED_FILE, not with the access denied of a momentary hold.
    bool removeFile (const std::wstring& name) const;
    // Removes an empty folder (never through a link).
    bool removeEmptyFolder (const std::wstring& name) const;
    // Deletes a folder and everything below it, each level through a handle of its own; links
    // inside are removed themselves. False if anything is left.
    bool removeTree (const std::wstring& name) const;
    // Gives a file (or a link itself) of this folder another name in the destination folder (which
    // may be this one). With replace, an existing file there is replaced in one step; without it,
    // an existing name makes the call fail.
    bool move (const std::wstring& name, const FolderHandle& destination, const std::wstring& newName, bool replace) const;

    // Copies a file given by its full path (in a folder of the process's own) to a name of this
    // folder, replacing a file there but never writing through a link; with the source's
    // permissions (Linux) or its attributes and time of last change (Windows), as a copy by the
    // system's own call has them.
    bool copyFrom (const std::wstring& source, const std::wstring& name) const;
    // Writes a whole file under a name of this folder: made under a name of its own beside it,
    // then renamed over the name in one step, so that a link at the name is replaced, never
    // written through, and a reader never finds half a file. A program is made executable (Linux).
    bool writeFile (const std::wstring& name, const void* data, size_t size, bool program = false) const;
    // Whether a running program holds the file so that it cannot be written (a sharing violation
    // on opening it for writing; on Linux the text file of a running program).
    bool inUse (const std::wstring& name) const;
    // Puts the data of files of this folder already written on the disk: on Linux one sync of the
    // file system that holds the folder, on Windows a flush of each file.
    bool makeDurable (const std::vector<std::wstring>& names) const;

    // A file of this folder held open so that no other process can hold it at the same time
    // (Windows: opened without sharing; Linux: an exclusive lock, which every holder takes): a
    // deployment holds its journal from writing it to deleting it, and the recovery acts only on
    // a journal it can hold, never on one a running deployment of another session holds.
    class HeldFile
    {
    public:
        ~HeldFile();
        HeldFile (const HeldFile&) = delete;
        HeldFile& operator= (const HeldFile&) = delete;

        // The whole file, from its start.
        bool read (std::string& bytes) const;
        // Appends the bytes and puts them on the disk.
        bool appendDurably (const std::string& bytes) const;
        // Whether its owner is one of the accounts closedToOthers accepts.
        bool ownedByTrustedAccount() const;
        // Deletes the file while it is held.
        bool remove();
        const std::wstring& name() const { return name_; }

    private:
        friend class FolderHandle;
        HeldFile (intptr_t file, intptr_t folder, std::wstring name) : file_ (file), folder_ (folder), name_ (std::move (name)) {}

        intptr_t file_;
        intptr_t folder_; // the folder's handle (not owned)
        std::wstring name_;
    };

    // Creates the file (it must not exist) with the bytes, on the disk, and holds it: no other
    // process ever finds it there without it being held. (On Linux it is written under its name
    // with ".part" added first.) A held file must go before the folder it was opened in.
    std::unique_ptr<HeldFile> createHeld (const std::wstring& name, const std::string& bytes) const;
    // Holds an existing file (not a link); null, with heldElsewhere set, if another holds it.
    std::unique_ptr<HeldFile> hold (const std::wstring& name, bool& heldElsewhere) const;

    // Every name in the folder but "." and "..", with its kind, in the file system's order. False
    // if the folder could not be read to its end.
    bool list (const std::function<void (const std::wstring& name, Kind kind)>& visit) const;

    // Whether nobody but the system's administrators (Windows: the system, the administrators,
    // the system's installer account, or this process's own elevated account; Linux: root or this
    // process's account) owns the folder or may add, remove or rename names in it.
    bool closedToOthers() const;
    // Whether a file of this folder is owned by one of the accounts closedToOthers accepts.
    bool ownedByTrustedAccount (const std::wstring& name) const;

    // The error code of the last call on this thread that failed.
    static uint32_t lastError();

    // Whether a name is one element of a folder, as every call here requires of the names it is
    // given: not empty, "." or "..", and no separator (Windows: nor "/" or a colon, which names a
    // stream).
    static bool isSingleName (const std::wstring& name);

    // Called by removeTree before it removes each name (in the folder at the path): lets a test
    // swap a folder for a link at an exact point.
    using TreeStepHook = void (*) (const std::wstring& folder, const std::wstring& name);
    static void setTreeStepHook (TreeStepHook hook);

private:
    FolderHandle (std::wstring path, intptr_t native) : path_ (std::move (path)), native_ (native) {}
    static std::unique_ptr<FolderHandle> _openPath (const std::wstring& path, bool followLast, Status& status);
    // Lets a file of this folder be removed as the shell's delete would (Windows: not read-only).
    void _makeRemovable (const std::wstring& name) const;

    std::wstring path_;
    intptr_t native_;
};
