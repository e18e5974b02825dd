#include "shelllink.h"

#include "comobjects_win.h"
#include "folderhandle.h"
#include "twpath.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <string>

namespace
{
// How long the shell may look for a moved target before it gives up. Resolving must never show
// the shell's search window or hold up the install.
constexpr DWORD kResolveTimeoutMs = 1000;
// Far above any link the shell writes.
constexpr DWORD kLinkFileLimit = 1 << 20;

// The bytes of a plain file (not a link, junction or other reparse point).
bool readLinkFile (const std::wstring& path, std::string& bytes)
{
    const HANDLE file = CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILE_STANDARD_INFO standard {};
    FILE_ATTRIBUTE_TAG_INFO tag {};
    bool read = GetFileInformationByHandleEx (file, FileAttributeTagInfo, &tag, sizeof tag)
                && GetFileInformationByHandleEx (file, FileStandardInfo, &standard, sizeof standard);
    if (read
        && ((tag.FileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 || standard.EndOfFile.QuadPart > kLinkFileLimit))
    {
        SetLastError (ERROR_CANT_ACCESS_FILE);
        read = false;
    }
    if (read)
    {
        bytes.resize (static_cast<size_t> (standard.EndOfFile.QuadPart));
        DWORD got = 0;
        read = ReadFile (file, bytes.data(), static_cast<DWORD> (bytes.size()), &got, nullptr) && got == bytes.size();
    }
    const DWORD error = GetLastError();
    CloseHandle (file);
    SetLastError (error);
    return read;
}
} // namespace

int createShortcut (const FolderHandle& folder, const std::wstring& name, const std::wstring& target, const std::wstring& arguments,
                    const std::wstring& description, const std::wstring& workingDirectory, const std::wstring& iconPath)
{
    ComScope com;
    if (target.empty() || name.empty())
        return E_INVALIDARG;

    // The link object saves itself into memory; the bytes are written through the folder's handle
    // (the object's own save by path would follow a link planted at the name).
    ComPointer<IShellLinkW> link;
    ComPointer<IPersistStream> persist;
    ComPointer<IStream> stream;
    HRESULT result = CoCreateInstance (CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.receive());
    if (SUCCEEDED (result))
    {
        link->SetPath (target.c_str());
        result = link->SetArguments (arguments.c_str());
        if (! description.empty())
            result = link->SetDescription (description.c_str());
        if (! workingDirectory.empty())
            result = link->SetWorkingDirectory (workingDirectory.c_str());
        if (! iconPath.empty())
            result = link->SetIconLocation (iconPath.c_str(), 0);
        result = link->QueryInterface (IID_IPersistStream, persist.receive());
        if (SUCCEEDED (result))
            result = CreateStreamOnHGlobal (nullptr, TRUE, stream.address());
        if (SUCCEEDED (result))
            result = persist->Save (stream.get(), TRUE);
    }
    ULARGE_INTEGER size {};
    HGLOBAL memory = nullptr;
    if (SUCCEEDED (result))
        result = stream->Seek (LARGE_INTEGER {}, STREAM_SEEK_CUR, &size);
    if (SUCCEEDED (result))
        result = GetHGlobalFromStream (stream.get(), &memory);
    if (SUCCEEDED (result))
    {
        const void* bytes = GlobalLock (memory);
        const bool written = bytes != nullptr && folder.writeFile (name, bytes, static_cast<size_t> (size.QuadPart));
        if (bytes != nullptr)
            GlobalUnlock (memory);
        if (! written)
            result = HRESULT_FROM_WIN32 (FolderHandle::lastError());
    }
    if (SUCCEEDED (result))
        notifyShellChange (ShellChange::Created, joinPath (folder.path(), name));
    return static_cast<int> (result);
}

void notifyShellChange (ShellChange change, const std::wstring& path)
{
    const LONG event = change == ShellChange::Created ? SHCNE_CREATE : change == ShellChange::Deleted ? SHCNE_DELETE : SHCNE_RMDIR;
    // Without waiting for the shell: a hung Explorer must not hold up the install.
    SHChangeNotify (event, SHCNF_PATHW | SHCNF_FLUSHNOWAIT, path.c_str(), nullptr);
}

int resolveShortcut (const std::wstring& linkPath, std::wstring& target)
{
    ComScope com;
    ComPointer<IShellLinkW> link;
    ComPointer<IPersistStream> persist;
    ComPointer<IStream> stream;
    std::string bytes;
    HRESULT result = CoCreateInstance (CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.receive());
    if (SUCCEEDED (result))
        result = link->QueryInterface (IID_IPersistStream, persist.receive());
    // A link path too long for the shell fails; cut, it would name another file.
    if (SUCCEEDED (result) && linkPath.size() >= MAX_PATH)
        result = HRESULT_FROM_WIN32 (ERROR_FILENAME_EXCED_RANGE);
    // Loaded from its bytes, read without following a link at its name: a repair by the update
    // flag then stays in memory, instead of being saved back by path, where a link swapped in
    // meanwhile would send it elsewhere. (The installer writes the link anew after resolving it.)
    if (SUCCEEDED (result) && ! readLinkFile (linkPath, bytes))
    {
        const DWORD error = GetLastError();
        result = HRESULT_FROM_WIN32 (error != 0 ? error : ERROR_READ_FAULT);
    }
    if (SUCCEEDED (result))
    {
        *stream.address() = SHCreateMemStream (reinterpret_cast<const BYTE*> (bytes.data()), static_cast<UINT> (bytes.size()));
        result = stream.get() != nullptr ? persist->Load (stream.get()) : E_OUTOFMEMORY;
    }
    if (SUCCEEDED (result))
        result = link->Resolve (nullptr, SLR_UPDATE | SLR_NO_UI | (kResolveTimeoutMs << 16));
    wchar_t targetPath[MAX_PATH] = {};
    if (SUCCEEDED (result))
    {
        WIN32_FIND_DATAW data {};
        result = link->GetPath (targetPath, MAX_PATH, &data, SLGP_RAWPATH);
    }
    if (SUCCEEDED (result))
    {
        wchar_t description[MAX_PATH] = {};
        result = link->GetDescription (description, MAX_PATH);
    }
    if (SUCCEEDED (result))
        target = targetPath;
    return static_cast<int> (result);
}
