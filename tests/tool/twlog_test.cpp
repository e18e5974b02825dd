#include "twlog.h"

#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <algorithm>
#include <cwctype>
#include <gtest/gtest.h>
#include <map>
#include <regex>

using testsupport::TempDir;

namespace
{
const std::string kTimestamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3})";

// Runs copies of the logging probe under a name of their own, with the per-user data folder in
// a scratch folder (Linux) or in the test prefix's profile (Windows), and reads the log back.
class LogRun
{
public:
    LogRun() : LogRun (_probeName() + testsupport::executableSuffix(), _probeName() + L".log") {}

    // The probe copied as the program file given, its log expected under the name given.
    LogRun (const std::wstring& program, const std::wstring& log)
    {
        const testsupport::UserDataFolder data = testsupport::userDataFolderIn (scratch_.path());
        dataFolder_ = data.path;
        dataFolderIsPrivate_ = data.privateToTest;
        logFolder_ = testsupport::join (dataFolder_, L"log");
        logFile_ = testsupport::join (logFolder_, log);
        probe_ = scratch_ / program;
        EXPECT_TRUE (testsupport::copyFile (testsupport::helperProgram (L"twlog_probe"), probe_));
    }

    ~LogRun()
    {
        TwFile::remove (logFile_);
        TwFile::remove (backupFile());
    }

    int run (const std::wstring& arguments) { return testsupport::runAndWait (probe_, arguments); }

    std::string log() const { return testsupport::readFile (logFile_); }

    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        const std::string text = log();
        size_t start = 0;
        for (size_t end; (end = text.find ("\r\n", start)) != std::string::npos; start = end + 2)
            result.push_back (text.substr (start, end - start));
        EXPECT_EQ (start, text.size()) << "the log ends with an unfinished line";
        return result;
    }

    const std::wstring& dataFolder() const { return dataFolder_; }
    bool dataFolderIsPrivate() const { return dataFolderIsPrivate_; }
    const std::wstring& logFolder() const { return logFolder_; }
    const std::wstring& logFile() const { return logFile_; }
    std::wstring backupFile() const { return logFile_ + L".bak"; }

private:
    static std::wstring _probeName()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return utf8ToWide (std::string ("probe_") + info->name() + "_" + std::to_string (testsupport::processId()));
    }

    TempDir scratch_;
    std::wstring dataFolder_;
    bool dataFolderIsPrivate_ = false;
    std::wstring logFolder_;
    std::wstring logFile_;
    std::wstring probe_;
};

bool matches (const std::string& line, const std::string& pattern)
{
    return std::regex_match (line, std::regex (pattern));
}
} // namespace

TEST (TwLog, ARunWithoutStatementsLeavesNoFileAndNoFolder)
{
    LogRun run;
    ASSERT_EQ (run.run (L"none"), 0);
    EXPECT_FALSE (pathExists (run.logFile()));
    if (run.dataFolderIsPrivate()) // a shared one may have been made by another test
        EXPECT_FALSE (pathExists (run.dataFolder()));
}

TEST (TwLog, WritesStartEntriesAndEndInTheLineFormat)
{
    LogRun run;
    ASSERT_EQ (run.run (L"lines 3"), 0);
    const auto lines = run.lines();
    ASSERT_EQ (lines.size(), 5u) << run.log();

    EXPECT_TRUE (matches (lines[0], kTimestamp + R"( mod:Dellmoor,file:.*twlog\.cpp,function:TwLog::start,line:\d+,log:Start\.\.\.)")) << lines[0];
    for (int i = 0; i < 3; ++i)
    {
        const std::string message = "line " + std::to_string (i) + " \xe4\xb8\xad\xe6\x96\x87 narrow, last error is 5";
        EXPECT_TRUE (matches (lines[static_cast<size_t> (i) + 1],
                              kTimestamp + R"( mod:Launcher,file:.*twlog_probe\.cpp,function:ProbeReporter::report,line:\d+,log:)" + message))
            << lines[static_cast<size_t> (i) + 1];
    }
    EXPECT_TRUE (matches (lines[4], kTimestamp + " End\\.\\.")) << lines[4];
}

// The log is named after the program without the platform's executable suffix (in any case),
// and nothing else of the name is cut: releases whose names differ in their version's last
// number keep logs of their own.
TEST (TwLog, TheLogIsNamedAfterTheProgramWithoutItsExecutableSuffix)
{
    const std::wstring id = std::to_wstring (testsupport::processId());
    const std::wstring suffix = testsupport::executableSuffix();
    std::wstring upperSuffix = suffix;
    std::transform (upperSuffix.begin(), upperSuffix.end(), upperSuffix.begin(), ::towupper);
    const struct
    {
        std::wstring program, log;
    } cases[] = {
        { L"Tarnwick-1.7.4.2-setup-" + id + suffix, L"Tarnwick-1.7.4.2-setup-" + id + L".log" },
        { L"Tarnwick-1.7.4.3-setup-" + id + suffix, L"Tarnwick-1.7.4.3-setup-" + id + L".log" },
        { L"Setup." + id + upperSuffix, L"Setup." + id + L".log" },
    };
    for (const auto& c : cases)
    {
        LogRun run (c.program, c.log);
        ASSERT_EQ (run.run (L"lines 1"), 0) << toUtf8 (c.program);
        EXPECT_EQ (run.lines().size(), 3u) << toUtf8 (c.program) << " logs to " << toUtf8 (c.log);
    }
}

TEST (TwLog, TwoRunsAppendToTheSameFile)
{
    LogRun run;
    ASSERT_EQ (run.run (L"lines 1"), 0);
    ASSERT_EQ (run.run (L"lines 2"), 0);
    const auto lines = run.lines();
    ASSERT_EQ (lines.size(), 7u) << run.log();
    for (size_t start : { size_t (0), size_t (3) })
        EXPECT_NE (lines[start].find ("log:Start..."), std::string::npos) << lines[start];
    EXPECT_TRUE (matches (lines[2], kTimestamp + " End\\.\\."));
    EXPECT_TRUE (matches (lines[6], kTimestamp + " End\\.\\."));
}

TEST (TwLog, ALogAboveTheLimitAtStartIsMovedToTheBackup)
{
    const struct
    {
        int64_t size;
        bool rotated;
    } cases[] = {
        { TwLog::kLogRotateSize, false },
        { TwLog::kLogRotateSize + 1, true },
    };
    for (const auto& c : cases)
    {
        LogRun run;
        ensureDirectory (run.logFolder());
        ASSERT_TRUE (pathExists (run.logFolder()));
        const std::string old (static_cast<size_t> (c.size), 'a');
        ASSERT_TRUE (testsupport::writeFile (run.logFile(), old));
        ASSERT_TRUE (testsupport::writeFile (run.backupFile(), "older backup"));

        ASSERT_EQ (run.run (L"lines 1"), 0);
        const std::string log = run.log();
        if (c.rotated)
        {
            EXPECT_EQ (testsupport::readFile (run.backupFile()), old);
            EXPECT_EQ (run.lines().size(), 3u);
            EXPECT_NE (log.find ("log:Start..."), std::string::npos);
        }
        else
        {
            EXPECT_EQ (testsupport::readFile (run.backupFile()), "older backup");
            if (log.compare (0, old.size(), old) == 0)
            {
                EXPECT_NE (log.find ("log:Start...", old.size()), std::string::npos);
            }
            else
            {
                // Appending took the log past the limit, so a later batch of the run emptied it.
                EXPECT_LT (log.size(), 4096u);
                EXPECT_TRUE (matches (run.lines().back(), kTimestamp + " End\\.\\."));
            }
        }
    }
}

// With administrator rights the log is written into the user's own folders, where the user can
// make any name on its way a link: then nothing is written, and what the link leads to stays as it
// was, whether the log would have been appended to or, being over the limit, moved and emptied.
TEST (TwLog, NothingIsWrittenThroughALinkOnTheLogsWay)
{
    enum class Planted
    {
        LogFolderLink,
        LogFileLink,
        LogFileHardLink
    };
    const struct
    {
        Planted planted;
        const char* what;
        int64_t size;
    } cases[] = {
        { Planted::LogFolderLink, "the log folder a link", 16 },
        { Planted::LogFileLink, "the log file a link", 16 },
        { Planted::LogFileLink, "the log file a link, over the limit", TwLog::kLogRotateSize + 1 },
        { Planted::LogFileHardLink, "the log file a second name of another file", 16 },
        { Planted::LogFileHardLink, "the log file a second name of another file, over the limit", TwLog::kLogRotateSize + 1 },
    };
    std::vector<std::string> notMade;
    for (const auto& c : cases)
    {
        LogRun run;
        TempDir outside;
        const std::wstring fileName = run.logFile().substr (run.logFolder().size() + 1);
        const std::wstring victim = outside / fileName;
        const std::string kept (static_cast<size_t> (c.size), 'v');
        ASSERT_TRUE (testsupport::writeFile (victim, kept));

        ensureDirectory (c.planted == Planted::LogFolderLink ? run.dataFolder() : run.logFolder());
        const bool made = c.planted == Planted::LogFolderLink ? testsupport::makeFolderLink (run.logFolder(), outside.path())
                          : c.planted == Planted::LogFileLink ? testsupport::makeFileLink (run.logFile(), victim)
                                                              : testsupport::makeHardLink (run.logFile(), victim);
        if (! made)
        {
            notMade.push_back (c.what);
            continue;
        }
        ASSERT_EQ (run.run (L"lines 1"), 0) << c.what;
        EXPECT_EQ (testsupport::readFile (victim), kept) << c.what;
        EXPECT_FALSE (pathExists (victim + L".bak")) << c.what;
    }
    if (! notMade.empty())
        GTEST_SKIP() << "the system made no link for " << notMade.size() << " case(s), the first: " << notMade.front() << "; the other cases passed";
}

TEST (TwLog, ALogGrownPastTheLimitDuringARunIsEmptiedWithoutBackup)
{
    LogRun run;
    ASSERT_EQ (run.run (L"grow"), 0);
    const auto lines = run.lines();
    ASSERT_EQ (lines.size(), 2u) << run.log().size();
    EXPECT_NE (lines[0].find ("log:after growth"), std::string::npos) << lines[0];
    EXPECT_TRUE (matches (lines[1], kTimestamp + " End\\.\\."));
    EXPECT_FALSE (pathExists (run.backupFile()));
}

TEST (TwLog, LongFieldsAreCut)
{
    LogRun run;
    ASSERT_EQ (run.run (L"fields"), 0);
    const auto lines = run.lines();
    ASSERT_EQ (lines.size(), 3u);
    const std::string header = " mod:" + std::string (63, 'm') + ",file:" + std::string (127, 'f') + ",function:" + std::string (127, 'g')
                               + ",line:77,log:cut";
    EXPECT_TRUE (matches (lines[1], kTimestamp + header)) << lines[1];
}

TEST (TwLog, AStatementAfterShutdownBeganWritesNothing)
{
    LogRun run;
    ASSERT_EQ (run.run (L"after-stop"), 0);
    const std::string log = run.log();
    EXPECT_NE (log.find ("log:before stop"), std::string::npos);
    EXPECT_EQ (log.find ("after stop"), std::string::npos);
    const auto lines = run.lines();
    ASSERT_FALSE (lines.empty());
    EXPECT_TRUE (matches (lines.back(), kTimestamp + " End\\.\\."));
}

namespace
{
// One of the probe's numbered statements: "t<thread> <number>[ last][ <pad letters>]".
struct Numbered
{
    int thread = -1;
    int number = -1;
    bool last = false;
};

// Parses a line of a numbered statement; false unless it is whole and in the line format, with
// pad copies of the thread's letter at its end.
bool parseNumbered (const std::string& line, size_t pad, Numbered& out)
{
    static const std::regex header (kTimestamp + R"( mod:Launcher,file:.*twlog_probe\.cpp,function:[^,]+,line:\d+)");
    static const std::regex message (R"(t(\d+) (\d+)( last)?)");
    const size_t log = line.find (",log:");
    if (log == std::string::npos || ! std::regex_match (line.begin(), line.begin() + static_cast<ptrdiff_t> (log), header))
        return false;

    const size_t start = log + 5;
    const size_t padStart = pad > 0 ? line.size() - std::min (line.size() - start, pad + 1) : line.size();
    std::smatch match;
    if (! std::regex_match (line.begin() + static_cast<ptrdiff_t> (start), line.begin() + static_cast<ptrdiff_t> (padStart), match, message))
        return false;
    out.thread = std::stoi (match[1]);
    out.number = std::stoi (match[2]);
    out.last = match[3].matched;
    return pad == 0 || line.compare (padStart, std::string::npos, " " + std::string (pad, static_cast<char> ('a' + out.thread % 26))) == 0;
}

// Checks that lines are numbered statements of `threads` threads, each thread's numbers a
// contiguous ascending run that ends with its last statement; returns each thread's run as
// (first number, count).
std::map<int, std::pair<int, int>> checkNumberedRuns (const std::vector<std::string>& lines, size_t pad, int threads)
{
    std::map<int, std::pair<int, int>> runs;
    std::map<int, bool> ended;
    for (const std::string& line : lines)
    {
        Numbered statement;
        if (! parseNumbered (line, pad, statement))
        {
            ADD_FAILURE() << "not a whole numbered statement: " << line.substr (0, 200);
            continue;
        }
        auto found = runs.find (statement.thread);
        if (found == runs.end())
            found = runs.emplace (statement.thread, std::make_pair (statement.number, 0)).first;
        auto& run = found->second;
        EXPECT_FALSE (ended[statement.thread]) << "thread " << statement.thread << " has lines after its last";
        EXPECT_EQ (statement.number, run.first + run.second) << "thread " << statement.thread;
        ++run.second;
        ended[statement.thread] = statement.last;
    }
    EXPECT_EQ (static_cast<int> (runs.size()), threads);
    for (const auto& thread : ended)
        EXPECT_TRUE (thread.second) << "thread " << thread.first << " lost its last statement";
    return runs;
}
} // namespace

// Many threads make statements at once, into a fresh log and into one that is above the limit
// at start-up, so the writer moves it to the backup name while the threads go on. Every
// statement is written once, whole and in the line format, each thread's in its order, between
// the run's start and end records; the backup holds exactly the old log.
TEST (TwLog, StatementsFromManyThreadsAreWrittenOnceWholeAndInEachThreadsOrder)
{
    constexpr int kThreads = 16;
    constexpr int kStatements = 200;
    constexpr size_t kPad = 40;
    for (const bool rotatedAtStart : { false, true })
    {
        SCOPED_TRACE (rotatedAtStart ? "log above the limit at start-up" : "fresh log");
        LogRun run;
        std::string old;
        if (rotatedAtStart)
        {
            for (int i = 0; old.size() <= static_cast<size_t> (TwLog::kLogRotateSize); ++i)
                old += "old line " + std::to_string (i) + "\r\n";
            ensureDirectory (run.logFolder());
            ASSERT_TRUE (testsupport::writeFile (run.logFile(), old));
        }

        ASSERT_EQ (run.run (L"threads " + std::to_wstring (kThreads) + L" " + std::to_wstring (kStatements) + L" " + std::to_wstring (kPad)), 0);
        auto lines = run.lines();
        ASSERT_EQ (lines.size(), size_t (kThreads) * kStatements + 2u) << run.log().size();
        EXPECT_TRUE (matches (lines.front(), kTimestamp + R"( mod:Dellmoor,file:.*twlog\.cpp,function:TwLog::start,line:\d+,log:Start\.\.\.)"))
            << lines.front();
        EXPECT_TRUE (matches (lines.back(), kTimestamp + " End\\.\\.")) << lines.back();

        lines = std::vector<std::string> (lines.begin() + 1, lines.end() - 1);
        for (const auto& thread : checkNumberedRuns (lines, kPad, kThreads))
            EXPECT_EQ (thread.second, std::make_pair (0, kStatements)) << "thread " << thread.first;

        if (rotatedAtStart)
            EXPECT_TRUE (testsupport::readFile (run.backupFile()) == old) << "the backup is not the old log";
        else
            EXPECT_FALSE (pathExists (run.backupFile()));
    }
}

// Many threads make statements until the log has grown past the limit during the run and been
// emptied (without a backup), and then some more. What is left is whole lines only, starting at a
// line start; each thread's statements in it are a contiguous run that ends with its last one, so
// nothing written after the emptying was lost.
TEST (TwLog, StatementsFromManyThreadsThroughAnEmptyingDuringTheRunLoseNothingAfterIt)
{
    constexpr int kThreads = 16;
    constexpr size_t kPad = 2000;
    constexpr int kAfter = 20;
    LogRun run;
    ASSERT_EQ (run.run (L"threads-grow " + std::to_wstring (kThreads) + L" " + std::to_wstring (kPad) + L" " + std::to_wstring (kAfter)), 0);
    auto lines = run.lines();
    ASSERT_GE (lines.size(), size_t (kThreads) * kAfter + 1u) << run.log().size();
    EXPECT_LT (run.log().size(), static_cast<size_t> (TwLog::kLogRotateSize));
    EXPECT_TRUE (matches (lines.back(), kTimestamp + " End\\.\\.")) << lines.back();
    EXPECT_FALSE (pathExists (run.backupFile()));

    // The start record went with the emptying; the file starts with a whole statement.
    lines.pop_back();
    for (const auto& thread : checkNumberedRuns (lines, kPad, kThreads))
        EXPECT_GE (thread.second.second, kAfter) << "thread " << thread.first;
}

TEST (TwLog, FunctionNamesAreTakenFromTheSignature)
{
    const struct
    {
        const char* signature;
        const char* name;
    } cases[] = {
        { "void TwLog::start()", "TwLog::start" },
        { "int main(int, char**)", "main" },
        { "Foo::Foo()", "Foo::Foo" },
        { "std::vector<std::pair<int, int> > ns::Cls::items(int) const", "ns::Cls::items" },
        { "ns::Cls::run()::<lambda()>", "ns::Cls::run" },
        { "TwLog::start", "TwLog::start" },
    };
    for (const auto& c : cases)
    {
        char out[128];
        twFunctionName (c.signature, out, sizeof (out));
        EXPECT_STREQ (out, c.name) << c.signature;
    }
}
