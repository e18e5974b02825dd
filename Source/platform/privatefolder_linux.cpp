#include "privatefolder.h"

#include "twstring.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            close (fd);
    }
};

// A folder of this user's that nobody else can put names into or take names out of.
bool ownedAndClosed (int fd, mode_t exactMode)
{
    struct stat status
    {};
    if (fstat (fd, &status) != 0 || ! S_ISDIR (status.st_mode) || status.st_uid != geteuid())
        return false;
    const mode_t mode = status.st_mode & 07777;
    return exactMode != 0 ? mode == exactMode : (mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

std::unique_ptr<PrivateFolder> PrivateFolder::make (const std::wstring& base, const std::wstring& middle, const std::wstring& leaf, Outcome& outcome,
                                                    uint32_t& errorCode)
{
    outcome = Outcome::Failed;
    errorCode = 0;
    const auto fail = [&] (Outcome what, int error) -> std::unique_ptr<PrivateFolder> {
        outcome = what;
        errorCode = static_cast<uint32_t> (error);
        return nullptr;
    };

    if (base.empty())
        return fail (Outcome::Failed, ENOENT);

    // Every step below the base goes through the folder opened before it, never following a
    // link, so a name swapped meanwhile cannot lead elsewhere.
    Descriptor baseFolder { open (toUtf8 (base).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    if (baseFolder.fd < 0)
        return fail (Outcome::Failed, errno);

    const std::string middleName = toUtf8 (middle);
    if (mkdirat (baseFolder.fd, middleName.c_str(), 0700) != 0 && errno != EEXIST)
        return fail (Outcome::Failed, errno);
    Descriptor middleFolder { openat (baseFolder.fd, middleName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
    if (middleFolder.fd < 0)
        return fail (errno == ELOOP || errno == ENOTDIR ? Outcome::Refused : Outcome::Failed, errno);
    // Made earlier by another account (in a shared /tmp), it could move the folder below away.
    if (! ownedAndClosed (middleFolder.fd, 0))
        return fail (Outcome::Refused, EPERM);

    const std::string leafName = toUtf8 (leaf);
    if (mkdirat (middleFolder.fd, leafName.c_str(), 0700) != 0)
        return fail (errno == EEXIST ? Outcome::NameTaken : Outcome::Failed, errno);
    Descriptor made { openat (middleFolder.fd, leafName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
    if (made.fd < 0)
        return fail (Outcome::Refused, errno);
    // The umask may have taken bits away, never added any.
    if (fchmod (made.fd, 0700) != 0 || ! ownedAndClosed (made.fd, 0700))
        return fail (Outcome::Refused, EPERM);

    outcome = Outcome::Made;
    const std::wstring parent = base.back() == L'/' ? base : base + L"/";
    return std::unique_ptr<PrivateFolder> (new PrivateFolder (parent + middle + L"/" + leaf, -1));
}

PrivateFolder::~PrivateFolder() = default;

std::wstring accountFolderName (const std::wstring& base, const std::wstring& name)
{
    struct stat status
    {};
    if (stat (toUtf8 (base).c_str(), &status) == 0 && status.st_uid == geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return name;
    return name + L"-" + toDecimalString (static_cast<int64_t> (geteuid()));
}

bool secureRandomBytes (void* bytes, size_t count)
{
    auto* next = static_cast<unsigned char*> (bytes);
    while (count > 0)
    {
        const ssize_t got = getrandom (next, count, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        next += got;
        count -= static_cast<size_t> (got);
    }
    return true;
}
