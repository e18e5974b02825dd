#include "privatefolder.h"

#include "ownedhandle_win.h"
#include "privatefolder_win.h"
#include "systeminfo.h"

// windows.h comes first: the others rely on its definitions.
#include <windows.h>

#include <sddl.h>
#include <winternl.h>

namespace
{
struct LocalMemory
{
    void* pointer = nullptr;
    ~LocalMemory() { LocalFree (pointer); }
};

std::wstring processUserSid()
{
    OwnedHandle token;
    if (! OpenProcessToken (GetCurrentProcess(), TOKEN_QUERY, token.receive()))
        return {};
    DWORD size = 0;
    GetTokenInformation (token.get(), TokenUser, nullptr, 0, &size);
    std::wstring text;
    if (size > 0)
    {
        std::unique_ptr<BYTE[]> buffer (new BYTE[size]);
        LocalMemory sid;
        if (GetTokenInformation (token.get(), TokenUser, buffer.get(), size, &size)
            && ConvertSidToStringSidW (reinterpret_cast<TOKEN_USER*> (buffer.get())->User.Sid, reinterpret_cast<LPWSTR*> (&sid.pointer)))
            text = static_cast<const wchar_t*> (sid.pointer);
    }
    return text;
}

HANDLE openFolder (const std::wstring& path)
{
    return CreateFileW (path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::wstring finalPath (HANDLE handle)
{
    wchar_t buffer[1024];
    const DWORD length = GetFinalPathNameByHandleW (handle, buffer, 1024, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return length > 0 && length < 1024 ? std::wstring (buffer, length) : std::wstring();
}

// The system's own name of a full path: "\??\C:\..." ("\??\UNC\server\..." for a share).
std::wstring systemPath (const std::wstring& path)
{
    if (path.compare (0, 4, L"\\\\?\\") == 0)
        return L"\\??\\" + path.substr (4);
    if (path.compare (0, 2, L"\\\\") == 0)
        return L"\\??\\UNC\\" + path.substr (2);
    return L"\\??\\" + path;
}

// Creates the folder and opens it in one step, so that what the handle holds is the folder this
// call made: nobody can put another in its place between the two. Others may read and write
// through the handle's sharing, never delete or move it (no delete sharing), and no folder above
// it can be moved while it is open.
NTSTATUS createAndHold (const std::wstring& path, PSECURITY_DESCRIPTOR security, HANDLE& handle)
{
    const std::wstring name = systemPath (path);
    UNICODE_STRING text;
    RtlInitUnicodeString (&text, name.c_str());
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes (&object, &text, OBJ_CASE_INSENSITIVE, nullptr, security);
    IO_STATUS_BLOCK status {};
    // No delete right: others listing the folder do not share deletion, and would be refused.
    return NtCreateFile (&handle, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE, &object, &status, nullptr,
                         FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE, FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT,
                         nullptr, 0);
}
} // namespace

// Only the system and administrators may write (owners as well, so that nobody else can be given
// rights later), protected from what the user's temporary folder passes down. Files made inside
// inherit it; a copy placed elsewhere takes its new folder's rights instead (CopyFile gives new
// files the destination's), so the installed product stays readable for its users.
std::wstring privateFolderSecurity (bool elevated)
{
    std::wstring sddl = elevated ? L"O:BAD:P" : L"D:P";
    sddl += L"(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    if (! elevated)
    {
        const std::wstring user = processUserSid();
        if (! user.empty())
            sddl += L"(A;OICI;FA;;;" + user + L")";
    }
    return sddl;
}

std::unique_ptr<PrivateFolder> PrivateFolder::make (const std::wstring& base, const std::wstring& middle, const std::wstring& leaf, Outcome& outcome,
                                                    uint32_t& errorCode)
{
    outcome = Outcome::Failed;
    errorCode = 0;
    const auto fail = [&] (Outcome what) -> std::unique_ptr<PrivateFolder> {
        outcome = what;
        if (what == Outcome::Failed && errorCode == 0)
            errorCode = GetLastError();
        return nullptr;
    };

    if (base.empty())
        return fail (Outcome::Failed);

    // The base itself may lie elsewhere through a link (a relocated temporary folder); below it,
    // every name must be the folder it says.
    std::wstring finalBase;
    {
        const OwnedHandle baseHandle (openFolder (base));
        if (! baseHandle.valid())
            return fail (Outcome::Failed);
        finalBase = finalPath (baseHandle.get());
    }
    if (finalBase.empty())
        return fail (Outcome::Failed);

    const std::wstring middlePath = (base.back() == L'\\' ? base : base + L"\\") + middle;
    if (! CreateDirectoryW (middlePath.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return fail (Outcome::Failed);

    LocalMemory security;
    if (! ConvertStringSecurityDescriptorToSecurityDescriptorW (privateFolderSecurity (runsElevated()).c_str(), SDDL_REVISION_1, &security.pointer,
                                                                nullptr))
        return fail (Outcome::Failed);

    const std::wstring path = middlePath + L"\\" + leaf;
    OwnedHandle hold;
    const NTSTATUS status = createAndHold (path, security.pointer, *hold.receive());
    if (status != 0)
    {
        errorCode = RtlNtStatusToDosError (status);
        if (errorCode == ERROR_ALREADY_EXISTS || errorCode == ERROR_FILE_EXISTS)
            return fail (Outcome::NameTaken);
        // A junction in the middle's place whose target is gone, or a middle that is a file.
        return fail (errorCode == ERROR_PATH_NOT_FOUND || errorCode == ERROR_DIRECTORY ? Outcome::Refused : Outcome::Failed);
    }

    // Made through a junction on the way, the folder lies elsewhere: it is taken back at once
    // (where it really is; it is still empty).
    const std::wstring madeAt = finalPath (hold.get());
    const std::wstring expected = (finalBase.back() == L'\\' ? finalBase : finalBase + L"\\") + middle + L"\\" + leaf;
    if (CompareStringOrdinal (madeAt.c_str(), -1, expected.c_str(), -1, TRUE) != CSTR_EQUAL)
    {
        hold.reset();
        if (! madeAt.empty())
            RemoveDirectoryW (madeAt.c_str());
        return fail (Outcome::Refused);
    }

    outcome = Outcome::Made;
    return std::unique_ptr<PrivateFolder> (new PrivateFolder (path, reinterpret_cast<intptr_t> (hold.release())));
}

PrivateFolder::~PrivateFolder()
{
    CloseHandle (reinterpret_cast<HANDLE> (hold_));
}

std::wstring accountFolderName (const std::wstring&, const std::wstring& name)
{
    return name;
}

bool secureRandomBytes (void* bytes, size_t count)
{
    // The system's generator, from bcrypt, loaded on first use from the system folder alone. (The
    // older RtlGenRandom of advapi32 forwards to cryptbase, which is not a known DLL: importing it
    // binds cryptbase as the program loads, before the program has limited where DLLs are found.)
    using GenRandom = LONG (WINAPI*) (void* algorithm, unsigned char* buffer, ULONG size, ULONG flags);
    static const GenRandom generate = [] {
        const HMODULE bcrypt = LoadLibraryExW (L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return bcrypt != nullptr ? reinterpret_cast<GenRandom> (reinterpret_cast<void*> (GetProcAddress (bcrypt, "BCryptGenRandom"))) : nullptr;
    }();
    constexpr ULONG kSystemPreferredGenerator = 0x00000002; // BCRYPT_USE_SYSTEM_PREFERRED_RNG
    return generate != nullptr && generate (nullptr, static_cast<unsigned char*> (bytes), static_cast<ULONG> (count), kSystemPreferredGenerator) == 0;
}
