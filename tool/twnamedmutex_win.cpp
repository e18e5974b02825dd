/*
 * Uses the existence of a named kernel mutex as the signal between processes; nothing here waits
 * for its ownership. Both create() and exists() try to create the mutex and read the outcome from
 * the last error, and the name lasts as long as some handle to it is open.
 */
#include "twnamedmutex.h"

#include <windows.h>

struct TwNamedMutex::Native
{
    HANDLE handle = nullptr;
};

TwNamedMutex::TwNamedMutex (std::unique_ptr<Native> native) : native_ (std::move (native)) {}

TwNamedMutex::~TwNamedMutex()
{
    // The system removes the mutex with its last handle, after which create() can succeed again
    // for this name.
    CloseHandle (native_->handle);
}

std::unique_ptr<TwNamedMutex> TwNamedMutex::create (const std::wstring& name, Status& status)
{
    // For a name already in use this still returns a valid handle, so only the last error tells a
    // new mutex from an existing one. It must be read before any other system call.
    const HANDLE handle = CreateMutexW (nullptr, TRUE, name.c_str());
    const DWORD error = GetLastError();

    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED)
    {
        // This handle would keep the other holder's mutex alive after that holder has gone. With
        // access denied there is no handle to close.
        if (handle != nullptr)
            CloseHandle (handle);
        status = error == ERROR_ALREADY_EXISTS ? Status::AlreadyExists : Status::AccessDenied;
        return nullptr;
    }
    if (handle == nullptr)
    {
        status = Status::Failed;
        return nullptr;
    }

    status = Status::Created;
    auto native = std::make_unique<Native>();
    native->handle = handle;
    return std::unique_ptr<TwNamedMutex> (new TwNamedMutex (std::move (native)));
}

bool TwNamedMutex::exists (const std::wstring& name)
{
    const HANDLE handle = CreateMutexW (nullptr, TRUE, name.c_str());
    // Saved before CloseHandle, which may overwrite the last error.
    const DWORD error = GetLastError();
    if (handle != nullptr)
        CloseHandle (handle);
    return error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED;
}
