/*
 * Mounts a tmpfs over a scratch folder and detaches it on destruction; any step that fails leaves
 * its reason in missing_, which makes the volume unavailable.
 */
#include "testvolume.h"

#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <sys/mount.h>
#include <unistd.h>

namespace testsupport
{
struct TestVolume::Native
{
    TempDir mountPoint;
    bool mounted = false;
};

TestVolume::TestVolume (Kind kind, const std::string& size) : native_ (std::make_unique<Native>())
{
    if (geteuid() != 0)
    {
        missing_ = "mounting a volume needs root";
        return;
    }
    const std::string point = toUtf8 (native_->mountPoint.path());
    const std::string options = "size=" + (kind == Kind::Small ? std::string (kSmallSize) : kind == Kind::ReadOnly ? std::string ("1m") : size);
    if (mount ("tw-test", point.c_str(), "tmpfs", 0, options.c_str()) != 0)
    {
        missing_ = "tmpfs cannot be mounted here";
        return;
    }
    // Set before the read-only preparation, so that a failure there still gets unmounted.
    native_->mounted = true;
    path_ = native_->mountPoint.path();
    if (kind == Kind::ReadOnly)
    {
        // The file has to be written before the remount, which refuses all later writes.
        const std::wstring folder = join (path_, L"Tarnwick");
        if (ensureDirectory (folder) != 0 || ! writeFile (join (folder, L"old.txt"), "kept")
            || mount (nullptr, point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            missing_ = "the volume cannot be prepared and made read-only";
    }
}

TestVolume::~TestVolume()
{
    // MNT_DETACH works even while files are open. The folder object outlives this call, as native_
    // is destroyed after the body.
    if (native_->mounted)
        umount2 (toUtf8 (native_->mountPoint.path()).c_str(), MNT_DETACH);
}
} // namespace testsupport
