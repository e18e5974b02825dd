#pragma once

// windows.h comes first: the others rely on its definitions.
#include <windows.h>

#include <utility>

// One handle of the system's, closed when its owner goes, as the registry's keys and the COM
// objects are: by CloseHandle, or by the call its kind is closed with (FindClose for a search).
// Null and INVALID_HANDLE_VALUE hold nothing.
class OwnedHandle
{
public:
    using CloseCall = BOOL (WINAPI*) (HANDLE);

    explicit OwnedHandle (HANDLE handle = nullptr, CloseCall close = CloseHandle) : handle_ (handle), close_ (close) {}
    ~OwnedHandle() { reset(); }

    OwnedHandle (const OwnedHandle&) = delete;
    OwnedHandle& operator= (const OwnedHandle&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
    // Where an opening call puts the handle; only on an empty owner.
    HANDLE* receive() { return &handle_; }
    // Hands the handle on to an owner of another kind.
    HANDLE release() { return std::exchange (handle_, nullptr); }
    // Closes it now, where something must wait for it to be closed.
    void reset()
    {
        if (valid())
            close_ (handle_);
        handle_ = nullptr;
    }

private:
    HANDLE handle_;
    CloseCall close_;
};
