#include "shelllink.h"

#include "comobjects_win.h"
#include "folderhandle.h"
#include "twpath.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace
{
// How long the shell may look for a moved target before it gives up. Resolving must never show
// the shell's search window or hold up the install.
constexpr DWORD kResolveTimeoutMs = 1000;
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
    ComPointer<IPersistFile> file;
    HRESULT result = CoCreateInstance (CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.receive());
    if (SUCCEEDED (result))
        result = link->QueryInterface (IID_IPersistFile, file.receive());
    // A link path too long for the shell fails; cut, it would name another file.
    if (SUCCEEDED (result) && linkPath.size() >= MAX_PATH)
        result = HRESULT_FROM_WIN32 (ERROR_FILENAME_EXCED_RANGE);
    if (SUCCEEDED (result))
        result = file->Load (linkPath.c_str(), STGM_READ);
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
