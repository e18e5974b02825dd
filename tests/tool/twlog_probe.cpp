// A program that logs in the ways the logger tests ask for, then exits (which stops the logger).
//   none               log nothing
//   lines <n>          n statements mixing wide, narrow, Chinese text, numbers and the error tag
//   fields             a statement with over-long module, file and function texts
//   after-stop         one statement, and one more from an exit handler that runs after the stop
//   grow               a statement of 8 MiB + 16 bytes, and one more once that reached the file
//   threads <t> <n>    t threads making n numbered statements each
#include "twlog.h"

#include <chrono>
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
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([t, count] {
                for (int i = 0; i < count; ++i)
                    TWLOG ("Launcher") << L"t" << static_cast<uint32_t> (t) << L" " << static_cast<uint32_t> (i);
            });
        for (auto& worker : workers)
            worker.join();
    }
    return 0;
}
