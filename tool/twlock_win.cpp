/*
 * Puts the lock on a Win32 critical section, which its owning thread may enter again; each lock()
 * needs its own unlock().
 */
#include "twlock.h"

#include <windows.h>

struct TwLock::Native
{
    CRITICAL_SECTION section;
};

TwLock::TwLock() : native_ (std::make_unique<Native>())
{
    InitializeCriticalSection (&native_->section);
}

TwLock::~TwLock()
{
    DeleteCriticalSection (&native_->section);
}

void TwLock::lock()
{
    EnterCriticalSection (&native_->section);
}

void TwLock::unlock()
{
    LeaveCriticalSection (&native_->section);
}
