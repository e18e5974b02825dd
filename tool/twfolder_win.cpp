#include "twfolder.h"

#include "twpath.h"
#include "twrelativeopen_win.h"

#include <algorithm>
#include <vector>

NTSTATUS twOpenRelative (HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options, HANDLE& opened,
                         PSECURITY_DESCRIPTOR security, bool* created)
{
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*> (name.c_str());
    text.Length = static_cast<USHORT> (name.size() * sizeof (wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes (&object, &text, OBJ_CASE_INSENSITIVE, folder, security);
    IO_STATUS_BLOCK io {};
    const NTSTATUS status = NtCreateFile (&opened, access | SYNCHRONIZE, &object, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                                          options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    if (created != nullptr)
        *created = status == 0 && io.Information == 2; // FILE_CREATED
    if (status != 0)
        opened = nullptr;
    return status;
}

namespace
{
// Leaves out FILE_SHARE_DELETE: while a file from openFile() is open, its name cannot be removed
// or renamed, not even by this class, so close it first.
constexpr ULONG kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The colon is refused as well because "a.log:x" would name an alternate data stream of a.log.
bool singleElement (const std::wstring& name)
{
    return ! name.empty() && name != L"." && name != L".." && name.find_first_of (L"\\/:") == std::wstring::npos;
}

HANDLE handleOf (intptr_t native)
{
    return reinterpret_cast<HANDLE> (native);
}

// The name opened relative to the folder, or null.
HANDLE openRelative (HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options)
{
    HANDLE opened = nullptr;
    if (! singleElement (name) || twOpenRelative (folder, name, access, share, disposition, options, opened) != 0)
        return nullptr;
    return opened;
}

// The handle, if what it opened is a plain file (no reparse point) with no other name; else it is
// closed and null returned.
HANDLE plainFileOnly (HANDLE opened)
{
    FILE_ATTRIBUTE_TAG_INFO tag {};
    FILE_STANDARD_INFO standard {};
    // Takes over the handle: it is either returned or closed here. Null passes straight through,
    // so the result of openRelative() can be handed in unchecked.
    if (opened != nullptr
        && (! GetFileInformationByHandleEx (opened, FileAttributeTagInfo, &tag, sizeof tag)
            || (tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0
            || ! GetFileInformationByHandleEx (opened, FileStandardInfo, &standard, sizeof standard) || standard.NumberOfLinks != 1))
    {
        CloseHandle (opened);
        return nullptr;
    }
    return opened;
}
} // namespace

std::unique_ptr<TwFolder> TwFolder::open (const std::wstring& base, const std::vector<std::wstring>& names)
{
    HANDLE folder = CreateFileW (base.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return nullptr;
    std::wstring path = base;
    for (const std::wstring& name : names)
    {
        HANDLE inner = openRelative (folder, name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN_IF, FILE_DIRECTORY_FILE);
        FILE_ATTRIBUTE_TAG_INFO tag {};
        if (inner != nullptr
            && (! GetFileInformationByHandleEx (inner, FileAttributeTagInfo, &tag, sizeof tag)
                || (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0))
        {
            CloseHandle (inner);
            inner = nullptr;
        }
        CloseHandle (folder);
        if (inner == nullptr)
            return nullptr;
        folder = inner;
        path = joinPath (path, name);
    }
    return std::unique_ptr<TwFolder> (new TwFolder (path, reinterpret_cast<intptr_t> (folder)));
}

TwFolder::~TwFolder()
{
    CloseHandle (handleOf (native_));
}

bool TwFolder::remove (const std::wstring& name) const
{
    // DELETE access is what the disposition call below requires; no right to the content is asked
    // for.
    const HANDLE opened = openRelative (handleOf (native_), name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                        FILE_NON_DIRECTORY_FILE);
    if (opened == nullptr)
        return false;
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = TRUE;
    // This only marks the file; its name goes once the handles to it are closed.
    const bool removed = SetFileInformationByHandle (opened, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
    CloseHandle (opened);
    return removed;
}

bool TwFolder::rename (const std::wstring& from, const std::wstring& to) const
{
    if (! singleElement (to))
        return false;
    const HANDLE opened = openRelative (handleOf (native_), from, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                        FILE_NON_DIRECTORY_FILE);
    if (opened == nullptr)
        return false;
    // The new name relative to the folder's handle: the rename acts on the names alone.
    std::vector<BYTE> buffer (sizeof (FILE_RENAME_INFO) + to.size() * sizeof (wchar_t), 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*> (buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = handleOf (native_);
    // Counted in bytes, without a terminator: a name of 5 characters gives 10.
    rename->FileNameLength = static_cast<DWORD> (to.size() * sizeof (wchar_t));
    std::copy (to.begin(), to.end(), rename->FileName);
    IO_STATUS_BLOCK io {};
    const NTSTATUS status = NtSetInformationFile (opened, &io, rename, static_cast<ULONG> (buffer.size()), FileRenameInformation);
    CloseHandle (opened);
    return status == 0;
}

int64_t TwFolder::sizeOf (const std::wstring& name) const
{
    const HANDLE opened = plainFileOnly (openRelative (handleOf (native_), name, FILE_READ_ATTRIBUTES,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, FILE_NON_DIRECTORY_FILE));
    if (opened == nullptr)
        return -1;
    FILE_STANDARD_INFO standard {};
    const bool known = GetFileInformationByHandleEx (opened, FileStandardInfo, &standard, sizeof standard) != FALSE;
    CloseHandle (opened);
    return known ? standard.EndOfFile.QuadPart : -1;
}

intptr_t TwFolder::openFile (const std::wstring& name, bool write, bool create) const
{
    // GENERIC_READ is asked for even when writing; it includes the attribute access
    // plainFileOnly() needs.
    const HANDLE opened = plainFileOnly (openRelative (handleOf (native_), name, GENERIC_READ | (write ? GENERIC_WRITE : 0), kShareReadWrite,
                                                       write && create ? FILE_OPEN_IF : FILE_OPEN, FILE_NON_DIRECTORY_FILE));
    return opened != nullptr ? reinterpret_cast<intptr_t> (opened) : -1;
}

void TwFolder::closeFile (intptr_t file)
{
    if (file != -1)
        CloseHandle (handleOf (file));
}
