#include "diskoutputer.h"
#include "extractarchive.h"
#include "filesystem.h"
#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

// Archives a package could be swapped for: names that leave the target, Windows device names,
// names that only look odd, a file and a folder under one name, and blocks that declare far more
// bytes than they hold. Each goes through the real decoder into a real folder.

using testsupport::join;
using testsupport::TempDir;

namespace
{
// What every hostile entry holds; the names of the files they would make begin with "twh".
const std::string kContent = "twhostile\n";
const std::wstring kMarker = L"twh";

std::wstring parentOf (const std::wstring& path)
{
    return path.substr (0, path.find_last_of (L"/\\"));
}

// Every file and folder below a folder: relative path -> content ("/" marks a folder).
std::map<std::wstring, std::string> treeBelow (const std::wstring& folder)
{
    std::map<std::wstring, std::string> tree;
    std::vector<std::wstring> pending { L"" };
    while (! pending.empty())
    {
        const std::wstring relative = pending.back();
        pending.pop_back();
        listDirectory (relative.empty() ? folder : join (folder, relative), L"*", [&] (const std::wstring& name, bool isDirectory) {
            if (name == L"." || name == L"..")
                return;
            const std::wstring child = relative.empty() ? name : join (relative, name);
            if (isDirectory)
                pending.push_back (child);
            tree[child] = isDirectory ? "/" : testsupport::readFile (join (folder, child));
        });
    }
    return tree;
}

std::map<std::wstring, std::string> filesBelow (const std::wstring& folder)
{
    auto tree = treeBelow (folder);
    for (auto i = tree.begin(); i != tree.end();)
        i = i->second == "/" ? tree.erase (i) : std::next (i);
    return tree;
}

// The names beginning with the marker directly in a folder.
std::set<std::wstring> markedIn (const std::wstring& folder)
{
    std::set<std::wstring> names;
    listDirectory (folder, L"*", [&] (const std::wstring& name, bool) {
        if (name.compare (0, kMarker.size(), kMarker) == 0)
            names.insert (name);
    });
    return names;
}

// A private area laid out like a user's machine: the extraction target, the TEMP folder and (where
// the platform lets a process choose it) the local application-data folder are folders of their own
// below it, so that a name climbing out of any of them lands inside the area. Folders shared with
// others (the area's parent, the drive's root, the application-data folder and its parents when the
// platform fixes them) are watched for files with the marker's names.
class HostilePayload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        target = join (join (area.path(), L"work"), L"target");
        temp = area / L"temp";
        ASSERT_EQ (ensureDirectory (target), 0);
        ASSERT_EQ (ensureDirectory (temp), 0);
        inTemp = std::make_unique<testsupport::ScopedTemporaryFolder> (temp);
        dataHome = std::make_unique<testsupport::ScopedEnvironment> ("XDG_DATA_HOME",
                                                                     join (join (join (area.path(), L"profile"), L"AppData"), L"Local"));

        const std::wstring appData = localAppDataPath();
        ASSERT_FALSE (appData.empty());
        watched = { parentOf (area.path()), target.substr (0, target.find_first_of (L"/\\") + 1), appData, parentOf (appData),
                    parentOf (parentOf (appData)) };
    }

    void TearDown() override
    {
        dataHome.reset();
        inTemp.reset();
    }

    // Everything outside the target that an extraction could reach.
    std::map<std::wstring, std::string> outside() const
    {
        auto state = treeBelow (area.path());
        const std::wstring inTarget = join (L"work", L"target");
        // The installer's own data folder, where its log records an entry that could not be written.
        const std::wstring log = L"Brannock";
        for (auto i = state.begin(); i != state.end();)
            i = i->first.compare (0, inTarget.size(), inTarget) == 0 || i->first.find (log) != std::wstring::npos ? state.erase (i) : std::next (i);
        for (const auto& folder : watched)
            for (const auto& name : markedIn (folder))
                state[join (folder, name)] = "marked";
        return state;
    }

    bool extract (const std::wstring& archive)
    {
        const std::wstring folder = join (join (testsupport::programFolder(), L"fixtures"), L"hostile-cases");
        const std::string bytes = testsupport::readFile (join (folder, archive + L".7z"));
        EXPECT_FALSE (bytes.empty()) << toUtf8 (archive);
        MemorySeekInStream stream (reinterpret_cast<const uint8_t*> (bytes.data()), static_cast<uint32_t> (bytes.size()));
        CDiskOutputer outputer (target, nullptr);
        return extractArchive (stream, outputer);
    }

    // Empties the target for the next case.
    void clearTarget()
    {
        shellDeletePath (target);
        ensureDirectory (target);
    }

    // The archive fails as a damaged package, with nothing in the target and nothing changed outside.
    void expectRefusedWithoutATrace (const std::wstring& archive)
    {
        const auto before = outside();
        EXPECT_FALSE (extract (archive)) << toUtf8 (archive);
        EXPECT_TRUE (filesBelow (target).empty()) << toUtf8 (archive);
        EXPECT_TRUE (outside() == before) << toUtf8 (archive);
        clearTarget();
    }

    TempDir area;
    std::wstring target;
    std::wstring temp;
    std::vector<std::wstring> watched;
    std::unique_ptr<testsupport::ScopedTemporaryFolder> inTemp;
    std::unique_ptr<testsupport::ScopedEnvironment> dataHome;
};
} // namespace

TEST_F (HostilePayload, NamesThatLeaveTheTargetOrNameADeviceFailAndWriteNothing)
{
    const wchar_t* const cases[] = {
        L"up-first-slash",
        L"up-first-backslash",
        L"up-middle-slash",
        L"up-middle-backslash",
        L"up-mixed",
        L"up-last-slash",
        L"up-last-backslash",
        L"up-deep",
        L"absolute-slash",
        L"absolute-backslash",
        L"drive-absolute",
        L"drive-relative",
        L"drive-slash",
        L"unc-backslash",
        L"unc-slash",
        L"device-path",
        L"appdata-up-slash",
        L"appdata-up-backslash",
        L"appdata-up-lower",
        L"temp-up-backslash",
        L"temp-up-slash",
        L"device-nul",
        L"device-con",
        L"device-aux",
        L"device-prn",
        L"device-com1",
        L"device-lpt9",
        L"device-extension",
        L"device-extensions",
        L"device-trailing-dot",
        L"device-trailing-space",
        L"device-space-extension",
        L"device-folder",
        L"device-folder-extension",
        L"device-appdata",
    };
    for (const wchar_t* name : cases)
        expectRefusedWithoutATrace (name);
}

TEST_F (HostilePayload, OddNamesThatStayInsideExtractExactlyOrFailWhereTheSystemCannotMakeThem)
{
    // The file the archive's last entry names, and whether the extraction succeeds under each
    // system's name rules: Windows drops a segment's trailing dots and spaces (so "..." and ".. "
    // would become "..") and cannot make a path beyond its length limit; no system takes a segment
    // of 300 characters, nor a file's name as a folder.
    const struct
    {
        const wchar_t* archive;
        std::wstring file;
        bool onLinux;
        bool onWindows;
    } cases[] = {
        { L"long-segment", L"twh-" + std::wstring (300, L'a') + L".txt", false, false },
        { L"long-path", L"", true, false },
        { L"dots-segment", L"twh/.../twh-dots.txt", true, false },
        { L"dot-segment", L"twh/./twh-dot.txt", true, true },
        { L"device-like", L"twh/CONSOLE/nul_/COM10/lpt/auxiliary.txt", true, true },
        { L"colon-inside", L"twh:stream.txt", true, true },
        { L"up-space-middle", L"twh/.. /twh-space.txt", true, false },
        { L"up-space-last", L"twh/.. ", true, false },
        { L"up-dot-last", L"twh/...", true, false },
        { L"directory-then-file", L"twh-both", true, true },
        { L"file-then-directory", L"twh-both", true, true },
        { L"file-then-directory-then-child", L"twh-both/twh-child.txt", false, false },
    };
    std::wstring longPath;
    for (int i = 0; i < 40; ++i)
        longPath += L"twh-seg" + std::wstring (i < 10 ? L"0" : L"") + toDecimalString (i) + L"/";

    for (const auto& c : cases)
    {
        const std::wstring file = c.file.empty() ? longPath + L"twh-long.txt" : c.file;
        const auto before = outside();
        const bool extracted = extract (c.archive);
        EXPECT_EQ (extracted, testsupport::windowsNameRules() ? c.onWindows : c.onLinux) << toUtf8 (c.archive);
        if (extracted)
        {
            EXPECT_EQ (testsupport::readFile (join (target, withNativeSeparators (file))), kContent) << toUtf8 (c.archive);
            const auto files = filesBelow (target);
            EXPECT_FALSE (files.empty()) << toUtf8 (c.archive);
            for (const auto& written : files)
                EXPECT_EQ (written.second, kContent) << toUtf8 (c.archive) << ": " << toUtf8 (written.first);
        }
        EXPECT_TRUE (outside() == before) << toUtf8 (c.archive);
        clearTarget();
    }
}

TEST_F (HostilePayload, ArchivesOfTheBombWriterExtractWithTheirRealSizes)
{
    // The bombs below differ from these only in their declared sizes.
    for (const wchar_t* method : { L"lzma2", L"lzma", L"copy" })
    {
        EXPECT_TRUE (extract (std::wstring (L"control-") + method)) << toUtf8 (method);
        const auto files = filesBelow (target);
        ASSERT_EQ (files.size(), 2u) << toUtf8 (method);
        EXPECT_EQ (files.at (L"twh-first.txt"), kContent);
        std::string bomb;
        for (int i = 0; i < 100; ++i)
            bomb += kContent;
        EXPECT_EQ (files.at (L"twh-bomb.bin"), bomb);
        clearTarget();
    }
}

TEST_F (HostilePayload, BlocksDeclaringMoreThanMemoryOrDiskFailBeforeWritingAnything)
{
    const wchar_t* const cases[] = {
        L"bomb-lzma2-tib",      L"bomb-lzma2-near-2-64", L"bomb-lzma-tib",         L"bomb-lzma-near-2-64", L"bomb-copy-tib",
        L"bomb-copy-near-2-64", L"bomb-lzma2-file-tib",  L"bomb-lzma2-file-wraps", L"bomb-lzma2-many",
    };
    for (const wchar_t* name : cases)
        expectRefusedWithoutATrace (name);
}

TEST_F (HostilePayload, NothingOfABlockDamagedAfterItsFirstFileReachesTheTempFolder)
{
    // The block's first file is bound for the TEMP folder and passes its own checksum; the damage
    // lies in the file after it. The whole block must prove sound before anything leaves the
    // target, so the run fails without a trace.
    expectRefusedWithoutATrace (kTwPathSeparator == L'/' ? L"late-damage-temp-slash" : L"late-damage-temp-backslash");
}
