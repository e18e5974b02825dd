#pragma once

#include <memory>
#include <string>

// A named mutex that other processes of the session can see: the installer's single-instance
// guard, and the two mutexes by which a running product is recognised. Windows: a kernel mutex
// created with initial ownership. Linux: an exclusive lock on a file named after the mutex in the
// account's runtime folder (twruntimefolder.h), released when its holder ends.
class TwNamedMutex
{
public:
    enum class Status
    {
        Created,
        AlreadyExists,
        AccessDenied,
        Failed
    };

    // Creates and holds the mutex. Null unless the status is Created; a mutex that already exists
    // is not kept open.
    static std::unique_ptr<TwNamedMutex> create (const std::wstring& name, Status& status);

    // True if another holder has the mutex now (a probe: create, then release at once), and also if
    // the mutex exists but may not be opened (another account's): what cannot be checked counts as
    // held, so that a product running under another account is never taken for a stopped one.
    static bool exists (const std::wstring& name);

    ~TwNamedMutex();

    TwNamedMutex (const TwNamedMutex&) = delete;
    TwNamedMutex& operator= (const TwNamedMutex&) = delete;

private:
    struct Native;
    explicit TwNamedMutex (std::unique_ptr<Native>);

    std::unique_ptr<Native> native_;
};
