#include "testvolume.h"

#include "testsupport.h"
#include "twpath.h"

namespace testsupport
{
struct TestVolume::Native
{
    bool ownFolder = false;
};

TestVolume::TestVolume (Kind kind, const std::string&) : native_ (std::make_unique<Native>())
{
    if (kind == Kind::Sized)
    {
        missing_ = "volumes of a chosen size are mounted only on Linux";
        return;
    }
    const std::wstring drive = environment (kind == Kind::Small ? "TW_SMALL_DRIVE" : "TW_READONLY_DRIVE");
    if (drive.empty())
    {
        missing_ = "no drive mapped (the launcher maps them only when run as root)";
        return;
    }
    // The small drive is shared by the tests of a program: each works in a fresh folder that it
    // removes again.
    native_->ownFolder = kind == Kind::Small;
    path_ = native_->ownFolder ? drive + L"\\twfault" : drive;
    if (native_->ownFolder)
        shellDeletePath (path_);
    if (native_->ownFolder && ensureDirectory (path_) != 0)
        missing_ = "the small drive cannot be written";
}

TestVolume::~TestVolume()
{
    if (native_->ownFolder)
        shellDeletePath (path_);
}
} // namespace testsupport
