/*
 * Wraps a Win32 event handle that the kernel resets as it releases a waiter. If creation failed
 * the handle stays null: signal() then does nothing and wait() returns Failed.
 */
#include "twevent.h"

#include <windows.h>

struct TwEvent::Native
{
    HANDLE handle = nullptr;
};

TwEvent::TwEvent() : native_ (std::make_unique<Native>())
{
    // The first FALSE makes it auto-reset, the second leaves it unsignalled.
    native_->handle = CreateEventW (nullptr, FALSE, FALSE, nullptr);
}

TwEvent::~TwEvent()
{
    if (native_->handle != nullptr)
        CloseHandle (native_->handle);
}

void TwEvent::signal()
{
    if (native_->handle != nullptr)
        SetEvent (native_->handle);
}

TwEvent::Wait TwEvent::wait (uint32_t timeoutMs)
{
    if (native_->handle == nullptr)
        return Wait::Failed;

    const DWORD result = WaitForSingleObject (native_->handle, timeoutMs == kInfinite ? INFINITE : timeoutMs);
    if (result == WAIT_OBJECT_0)
        return Wait::Signalled;
    return result == WAIT_TIMEOUT ? Wait::TimedOut : Wait::Failed;
}
