// A program that logs in the ways the logger tests ask for, then exits (which stops the logger).
//   none               log nothing
//   lines <n>          n statements mixing wide, narrow, Chinese text, numbers and the error tag
//   fields             a statement with over-long module, file and function texts
//   after-stop         one statement, and one more from an exit handler that runs after the stop
//   grow               a statement of 8 MiB + 16 bytes, and one more once that reached the file
//   threads <t> <n> [pad]
//                      t threads, started together, making n numbered statements each (see below)
//   threads-grow <t> <pad> <after>
//                      t threads making numbered statements until the log, grown past the limit
//                      during the run, has been emptied; then <after> more each. The statements
//                      before the emptying add up to at most 1.6 times the limit, so the log is
//                      emptied exactly once, and not again at the end. Exits with 3 if the log
//                      was not emptied within a minute.
// A numbered statement is "t<thread> <number>", the thread's last one followed by " last", then,
// with pad > 0, a blank and pad copies of the thread's letter ('a' + thread % 26).
#include "twlog.h"

#include "testsupport.h"

#include "twstring.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

struct ProbeReporter
{
    void report (int index) { TWLOG ("Launcher") << L"line " << static_cast<uint32_t> (index) << L" \u4e2d\u6587 " << "narrow" << twLastError << 5u; }
};

namespace
{
void logAfterStop()
{
    TWLOG ("Launcher") << L"after stop";
}

void numberedStatement (int thread, int number, bool last, size_t pad)
{
    TwLogStatement statement ("Launcher", __FILE__, __PRETTY_FUNCTION__, __LINE__);
    statement << L"t" << static_cast<uint32_t> (thread) << L" " << static_cast<uint32_t> (number);
    if (last)
        statement << L" last";
    if (pad > 0)
        statement << L" " << std::wstring (pad, static_cast<wchar_t> (L'a' + thread % 26));
}

// Runs body (thread) on t threads that start together, and waits for them.
template <typename Body>
void onThreads (int count, const Body& body)
{
    std::atomic<bool> go { false };
    std::vector<std::thread> workers;
    for (int t = 0; t < count; ++t)
        workers.emplace_back ([&go, &body, t] {
            while (! go)
                std::this_thread::yield();
            body (t);
        });
    go = true;
    for (auto& worker : workers)
        worker.join();
}

// The first bytes of the log, read by path.
std::string logHead()
{
    return testsupport::readFile (TwLog::logFilePath()).substr (0, 512);
}

// Until the log is emptied its first line is this run's start record.
bool logStartsWithTheStartRecord()
{
    const std::string head = logHead();
    const size_t end = head.find ("\r\n");
    return end != std::string::npos && end >= 8 && head.compare (end - 8, 8, "Start...") == 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "none";

    if (mode == "lines")
    {
        ProbeReporter member;
        const int count = argc > 2 ? std::atoi (argv[2]) : 1;
        for (int i = 0; i < count; ++i)
            member.report (i);
    }
    else if (mode == "fields")
    {
        static const std::string module (70, 'm');
        static const std::string file (200, 'f');
        static const std::string function (130, 'g');
        TwLogStatement (module.c_str(), file.c_str(), function.c_str(), 77) << L"cut";
    }
    else if (mode == "after-stop")
    {
        std::atexit (logAfterStop); // registered before the logger's own stop, so it runs after it
        TWLOG ("Launcher") << L"before stop";
    }
    else if (mode == "grow")
    {
        TWLOG ("Launcher") << std::wstring (static_cast<size_t> (TwLog::kLogRotateSize) + 16, L'x');
        TwFile log (TwLog::logFilePath());
        while (log.size() <= TwLog::kLogRotateSize)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        TWLOG ("Launcher") << L"after growth";
    }
    else if (mode == "threads")
    {
        const int threads = argc > 2 ? std::atoi (argv[2]) : 2;
        const int count = argc > 3 ? std::atoi (argv[3]) : 10;
        const size_t pad = argc > 4 ? static_cast<size_t> (std::atoi (argv[4])) : 0;
        onThreads (threads, [count, pad] (int t) {
            for (int i = 0; i < count; ++i)
                numberedStatement (t, i, i + 1 == count, pad);
        });
    }
    else if (mode == "threads-grow")
    {
        const int threads = argc > 2 ? std::atoi (argv[2]) : 2;
        const size_t pad = argc > 3 ? static_cast<size_t> (std::atoi (argv[3])) : 1000;
        const int after = argc > 4 ? std::atoi (argv[4]) : 10;

        // A statement's line: timestamp, header with this file's path, message and line end.
        const size_t lineSize = pad + 130 + std::min<size_t> (std::strlen (__FILE__), 127);
        const int cap = static_cast<int> (TwLog::kLogRotateSize * 8 / 5 / static_cast<int64_t> (lineSize * threads)) + 1;

        TwLog::instance();
        while (! logStartsWithTheStartRecord())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        std::atomic<bool> emptied { false };
        std::atomic<bool> gaveUp { false };
        std::thread watcher ([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
            while (logStartsWithTheStartRecord())
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    gaveUp = true;
                    break;
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            emptied = true;
        });
        // The threads keep at most about a quarter of the limit ahead of the writer, so that the
        // statement that follows the growth comes soon and the log is emptied before the
        // statements run out.
        const TwFile log (TwLog::logFilePath());
        std::atomic<int64_t> made { log.size() };
        onThreads (threads, [&] (int t) {
            int i = 0;
            for (; i < cap && ! emptied; ++i)
            {
                while (made - log.size() > TwLog::kLogRotateSize / 4 && ! emptied)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                numberedStatement (t, i, false, pad);
                made += static_cast<int64_t> (lineSize);
            }
            while (! emptied)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            for (int k = 0; k < after; ++k, ++i)
                numberedStatement (t, i, k + 1 == after, pad);
        });
        watcher.join();
        if (gaveUp)
            return 3;
    }
    return 0;
}
