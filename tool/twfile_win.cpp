#include "twfile.h"

#include "twfolder.h"
#include "twpath.h"

#include <algorithm>
#include <windows.h>

struct TwFile::Native
{
    HANDLE handle = INVALID_HANDLE_VALUE;
};

TwFile::TwFile (std::wstring path) : path_ (std::move (path)), native_ (std::make_unique<Native>()) {}

TwFile::TwFile (std::shared_ptr<const TwFolder> folder, std::wstring name)
    : path_ (folder != nullptr ? joinPath (folder->path(), name) : name), folder_ (std::move (folder)), name_ (std::move (name)),
      native_ (std::make_unique<Native>())
{}

TwFile::~TwFile()
{
    close();
}

bool TwFile::open (uint32_t mode)
{
    close();
    if (name_.empty() && path_.empty())
        return false;

    DWORD access = 0;
    if (mode & kRead)
        access |= GENERIC_READ;
    if (mode & kWrite)
        access |= GENERIC_WRITE;

    if (name_.empty())
        native_->handle = CreateFileW (path_.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       (mode & kWrite) ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    else if (const intptr_t opened = _openInFolder (mode); opened != -1)
        native_->handle = reinterpret_cast<HANDLE> (opened);
    if (native_->handle == INVALID_HANDLE_VALUE)
        return false;

    if (mode & kAppend)
        SetFilePointerEx (native_->handle, LARGE_INTEGER {}, nullptr, FILE_END);
    if (mode & kTruncate)
        setLength (0);
    return true;
}

void TwFile::close()
{
    if (native_->handle != INVALID_HANDLE_VALUE)
        CloseHandle (native_->handle);
    native_->handle = INVALID_HANDLE_VALUE;
}

bool TwFile::isOpen() const
{
    return native_->handle != INVALID_HANDLE_VALUE;
}

int64_t TwFile::size() const
{
    if (! name_.empty())
        return folder_ != nullptr ? folder_->sizeOf (name_) : -1;
    WIN32_FILE_ATTRIBUTE_DATA attributes {};
    if (! GetFileAttributesExW (path_.c_str(), GetFileExInfoStandard, &attributes))
        return -1;
    // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32: high 1
    // and low 0 give 4294967296.
    return (static_cast<int64_t> (attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
}

bool TwFile::setLength (int64_t length)
{
    LARGE_INTEGER zero {};
    LARGE_INTEGER remembered {};
    if (! SetFilePointerEx (native_->handle, zero, &remembered, FILE_CURRENT))
        return false;

    LARGE_INTEGER target {};
    target.QuadPart = length;
    // SetEndOfFile cuts or extends the file at the current pointer, so the pointer must move
    // first; on failure it goes back to where it was.
    if (! SetFilePointerEx (native_->handle, target, nullptr, FILE_BEGIN) || ! SetEndOfFile (native_->handle))
    {
        SetFilePointerEx (native_->handle, remembered, nullptr, FILE_BEGIN);
        return false;
    }

    LARGE_INTEGER position {};
    position.QuadPart = std::min (remembered.QuadPart, length);
    SetFilePointerEx (native_->handle, position, nullptr, FILE_BEGIN);
    return true;
}

int64_t TwFile::write (const void* data, int64_t count)
{
    if (native_->handle == INVALID_HANDLE_VALUE)
        return -1;

    const auto* bytes = static_cast<const char*> (data);
    int64_t written = 0;
    while (written < count)
    {
        // The cap also keeps the count within a DWORD: 70 MiB goes out as 32, 32 and 6 MiB.
        const DWORD chunk = static_cast<DWORD> (std::min (count - written, kMaxChunk));
        DWORD done = 0;
        const BOOL ok = WriteFile (native_->handle, bytes + written, chunk, &done, nullptr);
        // A failure after some chunks were written ends the loop and returns the partial count
        // instead of -1.
        if (! ok && written == 0)
            return -1;
        if (! ok || done == 0)
            break;
        written += done;
    }
    return written;
}

bool TwFile::remove (const std::wstring& path)
{
    return DeleteFileW (path.c_str()) != FALSE;
}

bool TwFile::rename (const std::wstring& from, const std::wstring& to)
{
    // MoveFileW fails if the new name already exists.
    return MoveFileW (from.c_str(), to.c_str()) != FALSE;
}
