/*
 * Runs a function on a Windows thread and waits for it or ends it through the thread's handle.
 * create() passes entry and argument to threadMain() in a heap record, which the new thread frees,
 * or create() itself if no thread was made. The handle stays signalled once the thread has ended,
 * so wait() can be repeated and needs no record of earlier waits.
 */
#include "twnativethread.h"

#include <windows.h>

struct TwNativeThread::Native
{
    HANDLE handle = nullptr;
};

namespace
{
// Handed to the new thread, which owns and frees it.
struct StartRecord
{
    TwNativeThread::Entry entry;
    void* argument;
};

DWORD WINAPI threadMain (void* parameter)
{
    const StartRecord start = *static_cast<StartRecord*> (parameter);
    // Freed before the entry runs, so that an entry that never returns does not leak it.
    delete static_cast<StartRecord*> (parameter);
    start.entry (start.argument);
    return 0;
}
} // namespace

TwNativeThread::TwNativeThread (std::unique_ptr<Native> native, uint32_t id) : native_ (std::move (native)), id_ (id) {}

std::unique_ptr<TwNativeThread> TwNativeThread::create (Entry entry, void* argument)
{
    auto* start = new StartRecord { entry, argument };
    DWORD id = 0;
    const HANDLE handle = CreateThread (nullptr, 0, threadMain, start, 0, &id);
    if (handle == nullptr)
    {
        delete start;
        return nullptr;
    }

    auto native = std::make_unique<Native>();
    native->handle = handle;
    return std::unique_ptr<TwNativeThread> (new TwNativeThread (std::move (native), id));
}

TwNativeThread::~TwNativeThread()
{
    CloseHandle (native_->handle);
}

TwNativeThread::Wait TwNativeThread::wait (uint32_t timeoutMs)
{
    const DWORD result = WaitForSingleObject (native_->handle, timeoutMs == kInfinite ? INFINITE : timeoutMs);
    if (result == WAIT_OBJECT_0)
        return Wait::Ended;
    if (result == WAIT_TIMEOUT)
        return Wait::TimedOut;
    return Wait::Failed;
}

bool TwNativeThread::terminate (uint32_t exitCode)
{
    // The thread is stopped wherever it stands: its destructors do not run and locks it holds are
    // not released.
    return TerminateThread (native_->handle, exitCode) != FALSE;
}
