// Writes how it was started (its command line and working directory, in UTF-8, one per line) to
// the file named by TW_PROBE_OUT. The file appears complete or not at all. With TW_PROBE_SLEEP_MS
// it then keeps running that many milliseconds. On Linux, with TW_PROBE_WHO set, a third line
// tells who it runs as: "uid gid HOME".
#include "twfile.h"
#include "twstring.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

int main (int argc, char** argv)
{
    const char* out = std::getenv ("TW_PROBE_OUT");
    if (out == nullptr)
        return 2;

    std::string report;
#if defined(_WIN32)
    (void) argc;
    (void) argv;
    report += toUtf8 (GetCommandLineW()) + "\n";
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW (MAX_PATH, folder);
    report += toUtf8 (folder) + "\n";
#else
    for (int i = 0; i < argc; ++i)
        report += std::string (i > 0 ? "|" : "") + argv[i];
    report += "\n";
    char folder[4096] = {};
    report += std::string (getcwd (folder, sizeof (folder)) != nullptr ? folder : "") + "\n";
    if (std::getenv ("TW_PROBE_WHO") != nullptr)
    {
        const char* home = std::getenv ("HOME");
        report += std::to_string (getuid()) + " " + std::to_string (getgid()) + " " + (home != nullptr ? home : "") + "\n";
    }
#endif

    const std::wstring target = utf8ToWide (out);
    const std::wstring partial = target + L".part";
    {
        TwFile file (partial);
        if (! file.open (TwFile::kWrite | TwFile::kTruncate))
            return 3;
        file.write (report.data(), static_cast<int64_t> (report.size()));
    }
    if (! TwFile::rename (partial, target))
        return 4;

    // Asked to, it stays running for a while, as a program in use.
    if (const char* sleep = std::getenv ("TW_PROBE_SLEEP_MS"))
        std::this_thread::sleep_for (std::chrono::milliseconds (std::atoi (sleep)));
    return 0;
}
