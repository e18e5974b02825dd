#include "testsupport.h"
#include "twstring.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace
{
// The version block of a program as the system reads it (what the file's properties show).
class VersionBlock
{
public:
    explicit VersionBlock (const std::wstring& program)
    {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW (program.c_str(), &ignored);
        if (size == 0)
            return;
        data_.resize (size);
        if (! GetFileVersionInfoW (program.c_str(), 0, size, data_.data()))
            data_.clear();
    }

    bool found() const { return ! data_.empty(); }

    // The fixed file and product versions, each as four numbers joined by ".".
    std::wstring fixedFileVersion() const { return _fixed (&VS_FIXEDFILEINFO::dwFileVersionMS, &VS_FIXEDFILEINFO::dwFileVersionLS); }
    std::wstring fixedProductVersion() const { return _fixed (&VS_FIXEDFILEINFO::dwProductVersionMS, &VS_FIXEDFILEINFO::dwProductVersionLS); }

    // A value of the string table (Chinese, Simplified; Unicode).
    std::wstring text (const wchar_t* name) const
    {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring (L"\\StringFileInfo\\080404b0\\") + name;
        if (! found() || ! VerQueryValueW (data_.data(), path.c_str(), &value, &length) || length == 0)
            return L"<missing>";
        return static_cast<const wchar_t*> (value);
    }

private:
    std::wstring _fixed (DWORD VS_FIXEDFILEINFO::*high, DWORD VS_FIXEDFILEINFO::*low) const
    {
        void* value = nullptr;
        UINT length = 0;
        if (! found() || ! VerQueryValueW (data_.data(), L"\\", &value, &length) || length < sizeof (VS_FIXEDFILEINFO))
            return L"<missing>";
        const auto& info = *static_cast<const VS_FIXEDFILEINFO*> (value);
        return std::to_wstring (HIWORD (info.*high)) + L"." + std::to_wstring (LOWORD (info.*high)) + L"." + std::to_wstring (HIWORD (info.*low))
               + L"." + std::to_wstring (LOWORD (info.*low));
    }

    std::vector<unsigned char> data_;
};
} // namespace

// The tree's installers: the numbers name the whole release, the file version text the product's
// version and 0, as the product's installers have always carried it.
TEST (VersionBlock, TheTreesInstallersCarryTheProductVersionAndZeroAsFileVersionText)
{
    const struct
    {
        const wchar_t* program;
        const wchar_t* numbers;
        const wchar_t* fileVersion;
        const wchar_t* productVersion;
    } cases[] = {
        { L"installer", L"1.7.4.2", L"1.7.4.0", L"1.7.4" },
        { L"installer_bulky", L"1.7.4.2", L"1.7.4.0", L"1.7.4" },
        { L"installer-1.7.5", L"1.7.5.0", L"1.7.5.0", L"1.7.5" },
    };
    for (const auto& c : cases)
    {
        const VersionBlock block (testsupport::helperProgram (c.program));
        const std::string where = toUtf8 (c.program);
        ASSERT_TRUE (block.found()) << where;
        EXPECT_EQ (block.fixedFileVersion(), c.numbers) << where;
        EXPECT_EQ (block.fixedProductVersion(), c.numbers) << where;
        EXPECT_EQ (block.text (L"FileVersion"), c.fileVersion) << where;
        EXPECT_EQ (block.text (L"ProductVersion"), c.productVersion) << where;
        EXPECT_EQ (block.text (L"CompanyName"), L"Brannock Technology") << where;
        EXPECT_EQ (block.text (L"ProductName"), L"Varnholt安装程序") << where;
    }
}
