#pragma once

#include "twevent.h"
#include "twfile.h"
#include "twfolder.h"
#include "twlogtime.h"
#include "twnativethread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

// Makes a log statement for the calling site: TWLOG ("Launcher") << L"text" << number;
// The statement is queued when the full expression ends.
#define TWLOG(module) TwLogStatement ((module), __FILE__, __PRETTY_FUNCTION__, __LINE__)

// Appending this adds ", last error is "; follow it with the error number.
struct TwLastErrorTag
{};
constexpr TwLastErrorTag twLastError {};

// A log record under construction. The module, file and function texts must outlive it.
class TwLogStatement
{
public:
    TwLogStatement (const char* module, const char* file, const char* function, int32_t line);
    ~TwLogStatement();

    TwLogStatement (const TwLogStatement&) = delete;
    TwLogStatement& operator= (const TwLogStatement&) = delete;

    TwLogStatement& operator<< (const wchar_t* text);
    TwLogStatement& operator<< (const std::wstring& text);
    // Narrow text is read in the system's narrow code page.
    TwLogStatement& operator<< (const char* text);
    TwLogStatement& operator<< (const std::string& text);
    TwLogStatement& operator<< (uint32_t number);
    TwLogStatement& operator<< (int32_t number);
    TwLogStatement& operator<< (TwLastErrorTag);

private:
    std::wstring message_;
    const char* module_;
    const char* file_;
    const char* function_;
    int32_t line_;
};

// One queued record.
struct TwLogEntry
{
    char module[64] {};
    char file[128] {};
    char function[128] {};
    int32_t line = 0;
    TwLogTime time;
    std::wstring message;
};

// The process's asynchronous log: statements are stamped and queued; a writer thread appends
// them to <per-user data folder>/log/<executable name>.log. Nothing is created until the first
// statement. The folders on the way are never followed if they are links, nor is the file (nor is
// a file written that has another name as well): then nothing is written. At process exit the writer is given five seconds to write what is queued.
class TwLog
{
public:
    static constexpr int64_t kLogRotateSize = 8388608;
    static constexpr uint32_t kWakeIntervalMs = 5000;
    static constexpr uint32_t kStopGraceMs = 5000;

    // The logger, created (and its writer started) on first call.
    static TwLog& instance();

    // True once shutdown began; later statements are discarded.
    static bool isStopped();

    void push (const char* module, const char* file, const char* function, int32_t line, const std::wstring& message);

    // Writes every batch from now on to the file at the path as well (created, or appended to):
    // the log a deployment tool asks for where it collects logs. Named by whoever started the
    // program, it is opened by its path, as that person's own choice. Any thread.
    void copyTo (const std::wstring& path);

    const std::wstring& path() const { return path_; }

    // The log file's path for the running executable; empty if there is no per-user folder.
    static std::wstring logFilePath();
    // Its file name: the executable's name without the platform's executable suffix (".exe" on
    // Windows, none on Linux), and ".log".
    static std::wstring logFileName();

private:
    TwLog();

    void _start();
    void _stop();
    static void _stopAtExit();
    static void _writerEntry (void* self);
    void _writerMain();
    void _writeBatch();
    void _writeEndRecord();

    // The log's folder, held open from the start: the log is created, emptied and renamed only
    // through it, so that a link planted in the user's folders never leads a write elsewhere.
    static std::shared_ptr<const TwFolder> _openLogFolder();

    uint32_t threadId_ = 0;
    std::wstring path_;
    std::shared_ptr<const TwFolder> folder_; // the writer thread's, as are the file and what follows
    TwEvent wakeEvent_;
    std::unique_ptr<TwNativeThread> writerThread_;
    std::mutex queueMutex_;
    std::deque<std::unique_ptr<TwLogEntry>> queue_;
    std::unique_ptr<TwFile> file_;
    std::wstring copyPath_;        // under queueMutex_
    std::unique_ptr<TwFile> copy_; // the writer thread's
};

// The qualified function name (e.g. "TwLog::start") of a compiler's full function signature;
// text without a parameter list is copied as it is. Cut to fit outSize.
void twFunctionName (const char* signature, char* out, size_t outSize);
