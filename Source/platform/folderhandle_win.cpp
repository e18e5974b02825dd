#include "folderhandle.h"

#include "filesystem.h"
#include "systeminfo.h"
#include "twrelativeopen_win.h"

// windows.h comes first: the others rely on its definitions.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Not in every edition of the SDK's headers; the system's own, exported by ntdll.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile (HANDLE file, HANDLE event, PVOID apcRoutine, PVOID apcContext, PIO_STATUS_BLOCK ioStatus,
                                                PVOID information, ULONG length, ULONG informationClass, BOOLEAN singleEntry,
                                                PUNICODE_STRING fileName, BOOLEAN restartScan);

namespace
{
constexpr ULONG kFileDirectoryInformation = 1;
constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS> (0x80000006L);
constexpr NTSTATUS kNotADirectory = static_cast<NTSTATUS> (0xC0000103L);
constexpr NTSTATUS kFileIsADirectory = static_cast<NTSTATUS> (0xC00000BAL);
constexpr NTSTATUS kNameNotFound = static_cast<NTSTATUS> (0xC0000034L);
constexpr NTSTATUS kPathNotFound = static_cast<NTSTATUS> (0xC000003AL);

struct DirectoryEntry // FILE_DIRECTORY_INFORMATION
{
    ULONG NextEntryOffset;
    ULONG FileIndex;
    LARGE_INTEGER CreationTime;
    LARGE_INTEGER LastAccessTime;
    LARGE_INTEGER LastWriteTime;
    LARGE_INTEGER ChangeTime;
    LARGE_INTEGER EndOfFile;
    LARGE_INTEGER AllocationSize;
    ULONG FileAttributes;
    ULONG FileNameLength;
    WCHAR FileName[1];
};

thread_local DWORD lastFailure = 0;

bool fail (DWORD code)
{
    lastFailure = code;
    SetLastError (code);
    return false;
}

bool failWithStatus (NTSTATUS status)
{
    return fail (RtlNtStatusToDosError (status));
}

bool failWithLastError()
{
    return fail (GetLastError());
}

HANDLE folderOf (intptr_t native)
{
    return reinterpret_cast<HANDLE> (native);
}

// A name of one element: anything else could reach past the folder (a colon names a stream).
bool singleElement (const std::wstring& name)
{
    return ! name.empty() && name != L"." && name != L".." && name.find_first_of (L"\\/:") == std::wstring::npos;
}

struct Handle
{
    HANDLE value = nullptr;
    ~Handle()
    {
        if (value != nullptr && value != INVALID_HANDLE_VALUE)
            CloseHandle (value);
    }
    HANDLE release() { return std::exchange (value, nullptr); }
};

// Opens a name of the folder relative to its handle. FILE_OPEN_REPARSE_POINT opens a link,
// junction or other reparse point itself instead of what it points at.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS> (0xC0000043L);

NTSTATUS openRelative (HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition, ULONG options, Handle& opened,
                       ULONG share = kShareAll, PSECURITY_DESCRIPTOR security = nullptr, bool* created = nullptr)
{
    return twOpenRelative (folder, name, access, share, disposition, options | FILE_OPEN_FOR_BACKUP_INTENT, opened.value, security, created);
}

DWORD attributesOf (HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO info {};
    if (! GetFileInformationByHandleEx (handle, FileAttributeTagInfo, &info, sizeof info))
        return INVALID_FILE_ATTRIBUTES;
    return info.FileAttributes;
}

FolderHandle::Kind kindOfAttributes (DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return FolderHandle::Kind::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return FolderHandle::Kind::Folder;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return FolderHandle::Kind::Other;
    return FolderHandle::Kind::File;
}

FolderHandle::Status statusOf (NTSTATUS status)
{
    if (status == kNameNotFound || status == kPathNotFound)
        return FolderHandle::Status::Missing;
    if (status == kNotADirectory)
        return FolderHandle::Status::NotFolder;
    return FolderHandle::Status::Failed;
}

// A folder handle's checks: a reparse point is refused. Returns Ok and keeps the handle, or closes it.
FolderHandle::Status checkedFolder (Handle& opened)
{
    const DWORD attributes = attributesOf (opened.value);
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        failWithLastError();
        return FolderHandle::Status::Failed;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return FolderHandle::Status::Link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return FolderHandle::Status::NotFolder;
    return FolderHandle::Status::Ok;
}

constexpr ACCESS_MASK kFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;

// A file of the folder that is no reparse point, opened with the access.
bool openPlainFile (HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG disposition, Handle& opened)
{
    if (! singleElement (name))
        return fail (ERROR_INVALID_NAME);
    const NTSTATUS status = openRelative (folder, name, access | FILE_READ_ATTRIBUTES, disposition, FILE_NON_DIRECTORY_FILE, opened);
    if (status != 0)
        return failWithStatus (status);
    if (kindOfAttributes (attributesOf (opened.value)) != FolderHandle::Kind::File)
        return fail (ERROR_CANT_ACCESS_FILE);
    return true;
}

bool writeAll (HANDLE file, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    size_t done = 0;
    while (done < size)
    {
        const DWORD chunk = static_cast<DWORD> (std::min<size_t> (size - done, 1u << 20));
        DWORD written = 0;
        if (! WriteFile (file, bytes + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// Reads from the file's current place to its end.
bool readToEnd (HANDLE file, std::string& bytes)
{
    char buffer[16384];
    for (;;)
    {
        DWORD got = 0;
        if (! ReadFile (file, buffer, sizeof buffer, &got, nullptr))
            return failWithLastError();
        if (got == 0)
            return true;
        bytes.append (buffer, got);
    }
}

// Deletes what the handle (opened with DELETE) names: a file, an empty folder, or a link itself.
bool deleteByHandle (HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle (handle, FileDispositionInfo, &disposition, sizeof disposition) != FALSE || failWithLastError();
}

struct LocalMemory
{
    void* pointer = nullptr;
    ~LocalMemory() { LocalFree (pointer); }
};

bool sidIs (PSID sid, const wchar_t* text)
{
    LocalMemory known;
    return ConvertStringSidToSidW (text, &known.pointer) && EqualSid (sid, known.pointer);
}

// This process's own account, if it runs elevated.
bool isElevatedProcessAccount (PSID sid)
{
    if (! runsElevated())
        return false;
    HANDLE token = nullptr;
    if (! OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    bool same = false;
    DWORD size = 0;
    GetTokenInformation (token, TokenUser, nullptr, 0, &size);
    if (size > 0)
    {
        std::unique_ptr<BYTE[]> buffer (new BYTE[size]);
        if (GetTokenInformation (token, TokenUser, buffer.get(), size, &size))
            same = EqualSid (reinterpret_cast<TOKEN_USER*> (buffer.get())->User.Sid, sid) != FALSE;
    }
    CloseHandle (token);
    return same;
}

// The system, the administrators, the system's installer account, and this process's account
// when it runs elevated.
bool trustedAccount (PSID sid)
{
    return sid != nullptr
           && (sidIs (sid, L"S-1-5-18") || sidIs (sid, L"S-1-5-32-544")
               || sidIs (sid, L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464") || isElevatedProcessAccount (sid));
}

bool ownedByTrusted (HANDLE handle)
{
    PSID owner = nullptr;
    LocalMemory descriptor;
    if (GetSecurityInfo (handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                         reinterpret_cast<PSECURITY_DESCRIPTOR*> (&descriptor.pointer))
        != ERROR_SUCCESS)
        return false;
    return trustedAccount (owner);
}
} // namespace

std::unique_ptr<FolderHandle> FolderHandle::_openPath (const std::wstring& path, bool followLast, Status& status)
{
    Handle opened;
    opened.value = CreateFileW (beyondLengthLimit (path).c_str(), kFolderAccess | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | (followLast ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
    if (opened.value == INVALID_HANDLE_VALUE)
    {
        opened.value = nullptr;
        const DWORD error = GetLastError();
        fail (error);
        status = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Status::Missing : Status::Failed;
        return nullptr;
    }
    status = checkedFolder (opened);
    if (status != Status::Ok)
        return nullptr;
    return std::unique_ptr<FolderHandle> (new FolderHandle (path, reinterpret_cast<intptr_t> (opened.release())));
}

bool FolderHandle::isSingleName (const std::wstring& name)
{
    return singleElement (name);
}

FolderHandle::~FolderHandle()
{
    CloseHandle (folderOf (native_));
}

std::unique_ptr<FolderHandle> FolderHandle::child (const std::wstring& name, Status& status) const
{
    if (! singleElement (name))
    {
        fail (ERROR_INVALID_NAME);
        status = Status::Failed;
        return nullptr;
    }
    Handle opened;
    const NTSTATUS result = openRelative (folderOf (native_), name, kFolderAccess, FILE_OPEN, FILE_DIRECTORY_FILE, opened);
    if (result != 0)
    {
        failWithStatus (result);
        status = statusOf (result);
        return nullptr;
    }
    status = checkedFolder (opened);
    if (status != Status::Ok)
        return nullptr;
    const std::wstring joined = path_.empty() || path_.back() == L'\\' ? path_ + name : path_ + L"\\" + name;
    return std::unique_ptr<FolderHandle> (new FolderHandle (joined, reinterpret_cast<intptr_t> (opened.release())));
}

std::unique_ptr<FolderHandle> FolderHandle::makeChild (const std::wstring& name, Status& status, bool programRights) const
{
    if (singleElement (name))
    {
        // The programs folder's rights, protected from what the folder above passes down: the
        // system and the administrators change it, users read and run what it holds.
        LocalMemory security;
        if (programRights
            && ! ConvertStringSecurityDescriptorToSecurityDescriptorW (L"D:PAI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)",
                                                                       SDDL_REVISION_1, &security.pointer, nullptr))
        {
            failWithLastError();
            status = Status::Failed;
            return nullptr;
        }
        Handle made;
        bool created = false;
        // Made in the same call as its rights; an existing name is opened as it is and checked.
        const NTSTATUS result = openRelative (folderOf (native_), name, FILE_LIST_DIRECTORY | (programRights ? WRITE_DAC : 0), FILE_OPEN_IF,
                                              FILE_DIRECTORY_FILE, made, kShareAll, security.pointer, &created);
        // Set once more through the new folder's handle, for a system that does not take rights
        // given at creation.
        if (created && programRights)
        {
            PACL access = nullptr;
            BOOL present = FALSE;
            BOOL defaulted = FALSE;
            if (GetSecurityDescriptorDacl (security.pointer, &present, &access, &defaulted) && present)
                SetSecurityInfo (made.value, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 access, nullptr);
        }
        if (result != 0 && result != kNotADirectory)
        {
            failWithStatus (result);
            status = Status::Failed;
            return nullptr;
        }
    }
    return child (name, status);
}

FolderHandle::Kind FolderHandle::kindOf (const std::wstring& name) const
{
    if (! singleElement (name))
        return Kind::Missing;
    Handle opened;
    if (openRelative (folderOf (native_), name, FILE_READ_ATTRIBUTES, FILE_OPEN, 0, opened) != 0)
        return Kind::Missing;
    const DWORD attributes = attributesOf (opened.value);
    return attributes == INVALID_FILE_ATTRIBUTES ? Kind::Missing : kindOfAttributes (attributes);
}

bool FolderHandle::removeFile (const std::wstring& name) const
{
    if (! singleElement (name))
        return fail (ERROR_INVALID_NAME);
    Handle opened;
    const NTSTATUS result = openRelative (folderOf (native_), name, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0, opened);
    if (result != 0)
        return failWithStatus (result);
    // A folder goes only as a link (a junction): never a real folder with what it holds.
    const DWORD attributes = attributesOf (opened.value);
    if (kindOfAttributes (attributes) == Kind::Folder)
        return fail (ERROR_DIRECTORY);
    if (deleteByHandle (opened.value))
        return true;
    // A running program's image (or a file another program maps) cannot be deleted, and the
    // system says access denied, as for a new file a scanner holds for a moment. Unlike that hold
    // it does not end by waiting: it is told apart by the write access the mapping refuses.
    if (lastError() == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0 && inUse (name))
        return fail (ERROR_USER_MAPPED_FILE);
    return false;
}

void FolderHandle::_makeRemovable (const std::wstring& name) const
{
    // A read-only file is made writable first, as the shell's delete does.
    Handle opened;
    if (! singleElement (name)
        || openRelative (folderOf (native_), name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN, FILE_NON_DIRECTORY_FILE, opened) != 0)
        return;
    const DWORD attributes = attributesOf (opened.value);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0)
        return;
    FILE_BASIC_INFO basic {};
    basic.FileAttributes = (attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle (opened.value, FileBasicInfo, &basic, sizeof basic);
}

bool FolderHandle::removeEmptyFolder (const std::wstring& name) const
{
    if (! singleElement (name))
        return fail (ERROR_INVALID_NAME);
    Handle opened;
    const NTSTATUS result = openRelative (folderOf (native_), name, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_DIRECTORY_FILE, opened);
    if (result != 0)
        return failWithStatus (result);
    if (kindOfAttributes (attributesOf (opened.value)) != Kind::Folder)
        return fail (ERROR_DIRECTORY);
    return deleteByHandle (opened.value);
}

bool FolderHandle::move (const std::wstring& name, const FolderHandle& destination, const std::wstring& newName, bool replace) const
{
    if (! singleElement (name) || ! singleElement (newName))
        return fail (ERROR_INVALID_NAME);
    Handle opened;
    const NTSTATUS result = openRelative (folderOf (native_), name, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN, 0, opened);
    if (result != 0)
        return failWithStatus (result);
    // The new name is given relative to the destination's handle: a rename acts on names, never
    // on what a link at either of them points at. (The system's own call: the Win32 one takes the
    // name as a path of its own in some versions, relative to the working folder.)
    const size_t size = sizeof (FILE_RENAME_INFO) + newName.size() * sizeof (wchar_t);
    std::vector<BYTE> buffer (size, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*> (buffer.data());
    rename->ReplaceIfExists = replace ? TRUE : FALSE;
    rename->RootDirectory = folderOf (destination.native_);
    rename->FileNameLength = static_cast<DWORD> (newName.size() * sizeof (wchar_t));
    std::copy (newName.begin(), newName.end(), rename->FileName);
    IO_STATUS_BLOCK io {};
    const NTSTATUS status = NtSetInformationFile (opened.value, &io, rename, static_cast<ULONG> (size), FileRenameInformation);
    return status == 0 || failWithStatus (status);
}

bool FolderHandle::copyFrom (const std::wstring& source, const std::wstring& name) const
{
    if (! singleElement (name))
        return fail (ERROR_INVALID_NAME);
    Handle from;
    from.value = CreateFileW (beyondLengthLimit (source).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (from.value == INVALID_HANDLE_VALUE)
    {
        from.value = nullptr;
        return failWithLastError();
    }
    FILE_BASIC_INFO sourceInfo {};
    if (! GetFileInformationByHandleEx (from.value, FileBasicInfo, &sourceInfo, sizeof sourceInfo))
        return failWithLastError();

    // A new file takes the folder's inherited rights, as a copy by CopyFile does. An existing one
    // is emptied only if it is a plain file with no other name (a hard link planted there would be
    // another file's); a link at the name is never written through.
    Handle to;
    NTSTATUS status = openRelative (folderOf (native_), name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_OPEN_IF,
                                    FILE_NON_DIRECTORY_FILE, to);
    if (status != 0)
        return failWithStatus (status);
    FILE_STANDARD_INFO standard {};
    if (kindOfAttributes (attributesOf (to.value)) != Kind::File
        || ! GetFileInformationByHandleEx (to.value, FileStandardInfo, &standard, sizeof standard) || standard.NumberOfLinks != 1)
        return fail (ERROR_CANT_ACCESS_FILE);
    FILE_END_OF_FILE_INFO end {};
    if (! SetFileInformationByHandle (to.value, FileEndOfFileInfo, &end, sizeof end))
        return failWithLastError();

    std::vector<char> buffer (1 << 20);
    for (;;)
    {
        DWORD got = 0;
        if (! ReadFile (from.value, buffer.data(), static_cast<DWORD> (buffer.size()), &got, nullptr))
            return failWithLastError();
        if (got == 0)
            break;
        if (! writeAll (to.value, buffer.data(), got))
            return failWithLastError();
    }
    FILE_BASIC_INFO targetInfo {};
    targetInfo.LastWriteTime = sourceInfo.LastWriteTime;
    targetInfo.FileAttributes = (sourceInfo.FileAttributes
                                 & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE))
                                | FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle (to.value, FileBasicInfo, &targetInfo, sizeof targetInfo);
    return true;
}

bool FolderHandle::writeFile (const std::wstring& name, const void* data, size_t size, bool) const
{
    if (! singleElement (name))
        return fail (ERROR_INVALID_NAME);
    const std::wstring temporary = name + L".tmp-" + std::to_wstring (GetCurrentProcessId());
    removeFile (temporary); // left by a run that was killed (or planted there: a link goes itself)
    bool written = false;
    {
        Handle file;
        const NTSTATUS status = openRelative (folderOf (native_), temporary, GENERIC_WRITE, FILE_CREATE, FILE_NON_DIRECTORY_FILE, file,
                                              FILE_SHARE_READ | FILE_SHARE_DELETE);
        if (status != 0)
            return failWithStatus (status);
        written = writeAll (file.value, data, size) || failWithLastError();
    }
    if (written && move (temporary, *this, name, true))
        return true;
    const DWORD error = lastFailure;
    removeFile (temporary);
    return fail (error);
}

bool FolderHandle::inUse (const std::wstring& name) const
{
    if (! singleElement (name))
        return false;
    Handle opened;
    const NTSTATUS status = openRelative (folderOf (native_), name, GENERIC_WRITE, FILE_OPEN, FILE_NON_DIRECTORY_FILE, opened);
    return status != 0 && RtlNtStatusToDosError (status) == ERROR_SHARING_VIOLATION;
}

bool FolderHandle::makeDurable (const std::vector<std::wstring>& names) const
{
    bool all = true;
    for (const std::wstring& name : names)
    {
        Handle opened;
        if (! openPlainFile (folderOf (native_), name, GENERIC_WRITE, FILE_OPEN, opened) || ! FlushFileBuffers (opened.value))
            all = failWithLastError();
    }
    return all;
}

// A held journal is opened without any sharing: only attribute reads (a listing) get past it.
constexpr ACCESS_MASK kHeldAccess = GENERIC_READ | FILE_APPEND_DATA | DELETE | READ_CONTROL;

std::unique_ptr<FolderHandle::HeldFile> FolderHandle::createHeld (const std::wstring& name, const std::string& bytes) const
{
    if (! singleElement (name))
    {
        fail (ERROR_INVALID_NAME);
        return nullptr;
    }
    // Made and opened in one step, unshared: no other process can open it before it is whole.
    Handle made;
    const NTSTATUS status = openRelative (folderOf (native_), name, kHeldAccess, FILE_CREATE, FILE_NON_DIRECTORY_FILE, made, 0);
    if (status != 0)
    {
        failWithStatus (status);
        return nullptr;
    }
    if (! writeAll (made.value, bytes.data(), bytes.size()) || ! FlushFileBuffers (made.value))
    {
        const DWORD error = GetLastError();
        deleteByHandle (made.value); // made, but not whole (a full volume) or not surely on the disk
        fail (error);
        return nullptr;
    }
    return std::unique_ptr<HeldFile> (new HeldFile (reinterpret_cast<intptr_t> (made.release()), native_, name));
}

std::unique_ptr<FolderHandle::HeldFile> FolderHandle::hold (const std::wstring& name, bool& heldElsewhere) const
{
    heldElsewhere = false;
    if (! singleElement (name))
    {
        fail (ERROR_INVALID_NAME);
        return nullptr;
    }
    Handle opened;
    const NTSTATUS status = openRelative (folderOf (native_), name, kHeldAccess | FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_NON_DIRECTORY_FILE, opened,
                                          0);
    if (status != 0)
    {
        heldElsewhere = status == kSharingViolation;
        failWithStatus (status);
        return nullptr;
    }
    if (kindOfAttributes (attributesOf (opened.value)) != Kind::File)
    {
        fail (ERROR_CANT_ACCESS_FILE);
        return nullptr;
    }
    return std::unique_ptr<HeldFile> (new HeldFile (reinterpret_cast<intptr_t> (opened.release()), native_, name));
}

FolderHandle::HeldFile::~HeldFile()
{
    CloseHandle (folderOf (file_));
}

bool FolderHandle::HeldFile::read (std::string& bytes) const
{
    bytes.clear();
    LARGE_INTEGER start {};
    if (! SetFilePointerEx (folderOf (file_), start, nullptr, FILE_BEGIN))
        return failWithLastError();
    return readToEnd (folderOf (file_), bytes);
}

bool FolderHandle::HeldFile::appendDurably (const std::string& bytes) const
{
    // Opened to append only: every write goes to the end.
    return (writeAll (folderOf (file_), bytes.data(), bytes.size()) && FlushFileBuffers (folderOf (file_))) || failWithLastError();
}

bool FolderHandle::HeldFile::ownedByTrustedAccount() const
{
    return ownedByTrusted (folderOf (file_));
}

bool FolderHandle::HeldFile::remove()
{
    return deleteByHandle (folderOf (file_));
}

bool FolderHandle::list (const std::function<void (const std::wstring& name, Kind kind)>& visit) const
{
    // A handle of its own for the listing: the listing's place is kept in the handle.
    Handle listing;
    const NTSTATUS opened = openRelative (folderOf (native_), L"", FILE_LIST_DIRECTORY, FILE_OPEN, FILE_DIRECTORY_FILE, listing);
    if (opened != 0)
        return failWithStatus (opened);
    std::vector<BYTE> buffer (64 * 1024);
    for (BOOLEAN restart = TRUE;; restart = FALSE)
    {
        IO_STATUS_BLOCK io {};
        const NTSTATUS status = NtQueryDirectoryFile (listing.value, nullptr, nullptr, nullptr, &io, buffer.data(),
                                                      static_cast<ULONG> (buffer.size()), kFileDirectoryInformation, FALSE, nullptr, restart);
        if (status == kNoMoreFiles)
            return true;
        if (status != 0)
            return failWithStatus (status);
        for (size_t offset = 0;;)
        {
            const auto* entry = reinterpret_cast<const DirectoryEntry*> (buffer.data() + offset);
            const std::wstring name (entry->FileName, entry->FileNameLength / sizeof (wchar_t));
            if (name != L"." && name != L"..")
                visit (name, kindOfAttributes (entry->FileAttributes));
            if (entry->NextEntryOffset == 0)
                break;
            offset += entry->NextEntryOffset;
        }
    }
}

bool FolderHandle::closedToOthers() const
{
    PSID owner = nullptr;
    PACL access = nullptr;
    LocalMemory descriptor;
    if (GetSecurityInfo (folderOf (native_), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &access,
                         nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*> (&descriptor.pointer))
        != ERROR_SUCCESS)
        return failWithLastError();
    // No access list at all lets everybody do everything.
    if (! trustedAccount (owner) || access == nullptr)
        return false;
    constexpr ACCESS_MASK kChangesNames = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE
                                          | GENERIC_ALL | MAXIMUM_ALLOWED;
    for (DWORD index = 0; index < access->AceCount; ++index)
    {
        ACE_HEADER* header = nullptr;
        if (! GetAce (access, index, reinterpret_cast<void**> (&header)))
            return false;
        // Entries only for what is made inside later, and denials, give this folder no right.
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0 || header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false; // conditional and object entries: not read here, so not trusted
        const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*> (header);
        if ((allowed->Mask & kChangesNames) != 0 && ! trustedAccount (const_cast<DWORD*> (&allowed->SidStart)))
            return false;
    }
    return true;
}

bool FolderHandle::ownedByTrustedAccount (const std::wstring& name) const
{
    if (! singleElement (name))
        return false;
    Handle opened;
    if (openRelative (folderOf (native_), name, READ_CONTROL | FILE_READ_ATTRIBUTES, FILE_OPEN, 0, opened) != 0)
        return false;
    return ownedByTrusted (opened.value);
}

uint32_t FolderHandle::lastError()
{
    return lastFailure;
}
