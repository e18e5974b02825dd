#pragma once

#include <memory>
#include <string>

namespace testsupport
{
// A volume of its own for one test, found empty, for what only a real volume shows: running out
// of space, refusing writes. Linux: a memory file system mounted on a scratch folder (root only).
// Windows: the drives the launcher (scripts/wine-drives.sh) maps, named by TW_SMALL_DRIVE and
// TW_READONLY_DRIVE; volumes of other sizes are not at hand there.
class TestVolume
{
public:
    enum class Kind
    {
        Small,    // 128 KiB
        ReadOnly, // holds a folder "Tarnwick" with a file "old.txt", and takes no writes
        Sized,    // of the size given (tmpfs notation, "150m")
    };
    static constexpr const char* kSmallSize = "128k";

    explicit TestVolume (Kind kind, const std::string& size = {});
    ~TestVolume();

    TestVolume (const TestVolume&) = delete;
    TestVolume& operator= (const TestVolume&) = delete;

    bool available() const { return missing_.empty(); }
    // Why the volume is not there, for the test's skip message.
    const std::string& whyMissing() const { return missing_; }
    const std::wstring& path() const { return path_; }

private:
    struct Native;
    std::unique_ptr<Native> native_;
    std::wstring path_;
    std::string missing_;
};
} // namespace testsupport
