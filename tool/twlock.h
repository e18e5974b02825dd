#pragma once

#include <memory>

// The foundation library's lock: a platform critical section, recursive for the thread that
// holds it. lock()/unlock() make it usable with std::lock_guard.
class TwLockBase
{
public:
    virtual ~TwLockBase() = default;
    virtual void lock() = 0;
    virtual void unlock() = 0;
};

class TwLock : public TwLockBase
{
public:
    TwLock();
    ~TwLock() override;

    TwLock (const TwLock&) = delete;
    TwLock& operator= (const TwLock&) = delete;

    void lock() override;
    void unlock() override;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};
