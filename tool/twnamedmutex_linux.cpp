#include "twnamedmutex.h"

#include "twdesktopaccount.h"
#include "twruntimefolder.h"
#include "twstring.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

struct TwNamedMutex::Native
{
    int descriptor = -1;
};

namespace
{
// Opens the mutex's lock file and tries to lock it; the descriptor is returned locked, or -1.
int lockMutexFile (const std::wstring& name, TwNamedMutex::Status& status)
{
    const std::string path = toUtf8 (twRuntimeFilePath (name, L".lock"));
    // Made as the desktop's user: a lock file a root run leaves in the user's folder must not keep
    // the user's own runs from opening it. O_NOFOLLOW: a link at the name is never followed.
    const TwAsDesktopUser asUser;
    const int descriptor = open (path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
    {
        status = errno == EACCES || errno == EPERM ? TwNamedMutex::Status::AccessDenied : TwNamedMutex::Status::Failed;
        return -1;
    }
    if (flock (descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        status = errno == EWOULDBLOCK ? TwNamedMutex::Status::AlreadyExists : TwNamedMutex::Status::Failed;
        close (descriptor);
        return -1;
    }
    status = TwNamedMutex::Status::Created;
    return descriptor;
}
} // namespace

TwNamedMutex::TwNamedMutex (std::unique_ptr<Native> native) : native_ (std::move (native)) {}

TwNamedMutex::~TwNamedMutex()
{
    close (native_->descriptor); // releases the lock; the file stays for the next holder
}

std::unique_ptr<TwNamedMutex> TwNamedMutex::create (const std::wstring& name, Status& status)
{
    const int descriptor = lockMutexFile (name, status);
    if (descriptor < 0)
        return nullptr;

    auto native = std::make_unique<Native>();
    native->descriptor = descriptor;
    return std::unique_ptr<TwNamedMutex> (new TwNamedMutex (std::move (native)));
}

bool TwNamedMutex::exists (const std::wstring& name)
{
    Status status = Status::Failed;
    const int descriptor = lockMutexFile (name, status);
    if (descriptor >= 0)
        close (descriptor);
    return status == Status::AlreadyExists || status == Status::AccessDenied;
}
