/*
 * Puts the lock on a pthread mutex made recursive, so a thread that holds it may lock it again and
 * must unlock it as many times.
 */
#include "twlock.h"

#include <pthread.h>

struct TwLock::Native
{
    pthread_mutex_t mutex;
};

TwLock::TwLock() : native_ (std::make_unique<Native>())
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    // The default type need not allow the holder to lock again.
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init (&native_->mutex, &attributes);
    pthread_mutexattr_destroy (&attributes);
}

TwLock::~TwLock()
{
    pthread_mutex_destroy (&native_->mutex);
}

void TwLock::lock()
{
    pthread_mutex_lock (&native_->mutex);
}

void TwLock::unlock()
{
    pthread_mutex_unlock (&native_->mutex);
}
