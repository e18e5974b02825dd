#include "twprocess.h"

#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <gtest/gtest.h>

using testsupport::TempDir;

namespace
{
struct Report
{
    std::string commandLine;
    std::string workingDirectory;
};

// Starts a copy of the probe inside folder with the given arguments and reads what it saw.
Report launchProbe (const TempDir& scratch, const std::wstring& folder, const std::wstring& arguments)
{
    ensureDirectory (folder);
    EXPECT_TRUE (pathExists (folder));
    const std::wstring probe = testsupport::join (folder, L"probe" + testsupport::executableSuffix());
    // The copy of an earlier case may still be exiting: a running program cannot be replaced.
    if (! pathExists (probe))
        EXPECT_TRUE (testsupport::copyFile (testsupport::helperProgram (L"args_probe"), probe));

    const std::wstring out = scratch / L"report.txt";
    shellDeletePath (out);
    testsupport::setEnvironment ("TW_PROBE_OUT", out);
    EXPECT_TRUE (launchProcess (probe, arguments));
    EXPECT_TRUE (testsupport::waitForFile (out, 20000));

    const std::string text = testsupport::readFile (out);
    const size_t first = text.find ('\n');
    const size_t second = text.find ('\n', first + 1);
    return { text.substr (0, first), text.substr (first + 1, second - first - 1) };
}
} // namespace

TEST (TwProcess, StartsInTheExecutablesFolderWithTheQuotedCommandLine)
{
    TempDir scratch;
    const std::wstring folder = scratch / L"P \u7a0b\u5e8f";
    const std::wstring probe = testsupport::join (folder, L"probe" + testsupport::executableSuffix());

    // The argument text, and the arguments a Windows command line splits it into.
    const struct
    {
        const wchar_t* arguments;
        std::vector<std::wstring> split;
    } cases[] = {
        { L"", {} },
        { L"-auto", { L"-auto" } },
        { L" \"two words\"  x\\\"y ", { L"two words", L"x\"y" } },
    };
    for (const auto& c : cases)
    {
        const Report report = launchProbe (scratch, folder, c.arguments);
        EXPECT_EQ (report.commandLine, testsupport::probeCommandLine (probe, c.arguments, c.split));
        EXPECT_EQ (report.workingDirectory, toUtf8 (folder));
    }
}

TEST (TwProcess, MissingExecutableIsReportedAsFailure)
{
    TempDir scratch;
    EXPECT_FALSE (launchProcess (scratch / (L"absent" + testsupport::executableSuffix()), L""));
}
