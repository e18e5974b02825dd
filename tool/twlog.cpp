#include "twlog.h"

#include "twdesktopaccount.h"
#include "twpath.h"
#include "twstring.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Set once by stop() and not cleared again; statements that end afterwards are dropped.
std::atomic<bool> logStopped { false };
TwLog* logInstance = nullptr;

void copyCut (char* destination, size_t capacity, const char* source)
{
    if (source == nullptr)
        source = "";
    // Cuts to leave room for the terminator, so capacity must be at least 1: a 128-byte buffer
    // takes up to 127 characters.
    const size_t length = std::min (std::strlen (source), capacity - 1);
    std::memcpy (destination, source, length);
    destination[length] = '\0';
}

std::string formatTimestamp (const TwLogTime& time)
{
    char buffer[64];
    std::snprintf (buffer, sizeof (buffer), "%04d-%02d-%02d %02d:%02d:%02d:%03d", time.year, time.month, time.day, time.hour, time.minute,
                   time.second, time.millisecond);
    return buffer;
}
} // namespace

void twFunctionName (const char* signature, char* out, size_t outSize)
{
    if (outSize == 0)
        return;
    const std::string text = signature != nullptr ? signature : "";

    // The parameter list starts at the first "(" outside template arguments.
    size_t open = std::string::npos;
    size_t nameStart = 0;
    int depth = 0;
    // Each space outside template arguments moves the start of the name, which skips the return
    // type and calling convention: "void A<int (char)>::run(int)" gives "A<int (char)>::run". The
    // bracket and space inside <> are passed over because depth is 1 there.
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0)
            nameStart = i + 1;
        else if (c == '(' && depth == 0)
        {
            open = i;
            break;
        }
    }

    // Text without a parameter list is taken whole.
    const std::string name = open == std::string::npos ? text : text.substr (nameStart, open - nameStart);
    copyCut (out, outSize, name.c_str());
}

//==============================================================================
TwLogStatement::TwLogStatement (const char* module, const char* file, const char* function, int32_t line)
    : module_ (module), file_ (file), function_ (function), line_ (line)
{
    message_.reserve (512);
}

// For a temporary this runs at the end of the full expression, after the last <<, so one statement
// makes one entry.
TwLogStatement::~TwLogStatement()
{
    if (TwLog::isStopped())
        return;

    char function[128];
    twFunctionName (function_, function, sizeof (function));
    TwLog::instance().push (module_, file_, function, line_, message_);
}

TwLogStatement& TwLogStatement::operator<< (const wchar_t* text)
{
    if (text != nullptr)
        message_ += text;
    return *this;
}

TwLogStatement& TwLogStatement::operator<< (const std::wstring& text)
{
    message_ += text;
    return *this;
}

TwLogStatement& TwLogStatement::operator<< (const char* text)
{
    message_ += toWide (text);
    return *this;
}

TwLogStatement& TwLogStatement::operator<< (const std::string& text)
{
    message_ += toWide (text);
    return *this;
}

TwLogStatement& TwLogStatement::operator<< (uint32_t number)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%u", number);
    message_ += toWide (buffer);
    return *this;
}

TwLogStatement& TwLogStatement::operator<< (int32_t number)
{
    char buffer[32];
    std::snprintf (buffer, sizeof (buffer), "%d", number);
    message_ += toWide (buffer);
    return *this;
}

TwLogStatement& TwLogStatement::operator<< (TwLastErrorTag)
{
    // Adds just the label; the error number has to be streamed separately.
    message_ += toWide (", last error is ");
    return *this;
}

//==============================================================================
TwLog& TwLog::instance()
{
    static TwLog* const log = [] {
        auto* created = new TwLog();
        logInstance = created;
        std::atexit (&TwLog::_stopAtExit);
        return created;
    }();
    return *log;
}

bool TwLog::isStopped()
{
    return logStopped;
}

std::wstring TwLog::logFilePath()
{
    // Without a per-user folder there is no sensible place for the log: write nothing rather
    // than into the root of the drive.
    std::wstring path = logBaseFolder();
    if (path.empty())
        return {};
    for (const std::wstring& name : userDataFolderNames())
        path = joinPath (path, name);
    return joinPath (joinPath (path, L"log"), logFileName());
}

std::wstring TwLog::logFileName()
{
    // Only the platform's executable suffix goes, in any case: a Linux program has none, and the
    // dots in a release's name are its version's, which must not make releases share a log.
    std::wstring name = moduleFileName();
    const std::wstring suffix = kTwExecutableSuffix;
    if (! suffix.empty() && name.size() > suffix.size() && equalsIgnoringAsciiCase (name.substr (name.size() - suffix.size()), suffix))
        name.erase (name.size() - suffix.size());
    return name + L".log";
}

std::shared_ptr<const TwFolder> TwLog::_openLogFolder()
{
    const std::wstring base = logBaseFolder();
    if (base.empty())
        return nullptr;
    std::vector<std::wstring> names = userDataFolderNames();
    names.push_back (L"log");
    return TwFolder::open (base, names);
}

TwLog::TwLog() : path_ (logFilePath())
{
    _start();
}

void TwLog::_start()
{
    writerThread_ = TwNativeThread::create (&TwLog::_writerEntry, this);
    if (writerThread_ != nullptr)
        threadId_ = writerThread_->id();
    push ("Dellmoor", __FILE__, "TwLog::start", __LINE__, L"Start...");
}

void TwLog::push (const char* module, const char* file, const char* function, int32_t line, const std::wstring& message)
{
    auto entry = std::make_unique<TwLogEntry>();
    copyCut (entry->module, sizeof (entry->module), module);
    copyCut (entry->file, sizeof (entry->file), file);
    copyCut (entry->function, sizeof (entry->function), function);
    entry->line = line;
    // Taken before the lock, so entries from different threads may be queued slightly out of time
    // order.
    entry->time = TwLogTime::now();
    entry->message = message;

    std::lock_guard<std::mutex> guard (queueMutex_);
    queue_.push_back (std::move (entry));
    wakeEvent_.signal();
}

void TwLog::copyTo (const std::wstring& path)
{
    std::lock_guard<std::mutex> guard (queueMutex_);
    copyPath_ = path;
    wakeEvent_.signal();
}

void TwLog::_writerEntry (void* self)
{
    static_cast<TwLog*> (self)->_writerMain();
}

void TwLog::_writerMain()
{
    {
        // The log is the desktop user's: its folders and file are made (and an old one set aside)
        // as that user; the open file is written from then on. A copy asked for is not.
        const TwAsDesktopUser asUser;
        folder_ = path_.empty() ? nullptr : _openLogFolder();
        file_ = std::make_unique<TwFile> (folder_, logFileName());
        file_->open (TwFile::kRead | TwFile::kWrite | TwFile::kAppend);
        if (file_->size() > kLogRotateSize)
        {
            file_->close();
            const std::wstring name = logFileName();
            const std::wstring backup = name + L".bak";
            if (folder_ != nullptr)
            {
                folder_->remove (backup);
                folder_->rename (name, backup);
            }
            file_->open (TwFile::kRead | TwFile::kWrite | TwFile::kTruncate);
        }
    }

    for (;;)
    {
        wakeEvent_.wait (kWakeIntervalMs);
        // The flag is read before the batch is taken, so every entry queued before the stop
        // began is in the last batch.
        const bool stopping = logStopped;
        _writeBatch();
        if (stopping)
        {
            _writeEndRecord();
            break;
        }
    }
    file_->close();
}

void TwLog::_writeBatch()
{
    std::deque<std::unique_ptr<TwLogEntry>> batch;
    std::wstring copyPath;
    {
        std::lock_guard<std::mutex> guard (queueMutex_);
        batch.swap (queue_);
        copyPath.swap (copyPath_);
    }
    if (! copyPath.empty())
    {
        copy_ = std::make_unique<TwFile> (copyPath);
        if (! copy_->open (TwFile::kWrite | TwFile::kAppend))
            copy_.reset();
    }

    // Past the limit during a run the log starts over; the old lines are dropped without a backup.
    if (file_->size() > kLogRotateSize)
        file_->setLength (0);

    std::string lines;
    for (const auto& entry : batch)
    {
        char header[512];
        std::snprintf (header, sizeof (header), " mod:%s,file:%s,function:%s,line:%d,log:", entry->module, entry->file, entry->function, entry->line);
        lines += formatTimestamp (entry->time);
        lines += header;
        lines += toUtf8 (entry->message);
        lines += "\r\n";
    }
    if (! lines.empty())
    {
        file_->write (lines.data(), static_cast<int64_t> (lines.size()));
        if (copy_ != nullptr)
            copy_->write (lines.data(), static_cast<int64_t> (lines.size()));
    }
}

void TwLog::_writeEndRecord()
{
    const std::string record = formatTimestamp (TwLogTime::now()) + " End..\r\n";
    file_->write (record.data(), static_cast<int64_t> (record.size()));
    if (copy_ != nullptr)
        copy_->write (record.data(), static_cast<int64_t> (record.size()));
}

void TwLog::_stopAtExit()
{
    if (logInstance != nullptr)
        logInstance->_stop();
}

void TwLog::_stop()
{
    logStopped = true;
    wakeEvent_.signal();

    if (writerThread_ != nullptr)
    {
        if (writerThread_->wait (kStopGraceMs) == TwNativeThread::Wait::TimedOut && ! writerThread_->terminate (0xFFFFFFFFu))
            return; // the writer still runs and uses this object until the process ends
        writerThread_.reset();
    }

    // Entries still queued are dropped unwritten. A writer ended by force may have left the
    // mutex held; then they are left to the process's end.
    std::unique_lock<std::mutex> guard (queueMutex_, std::try_to_lock);
    if (guard.owns_lock())
        queue_.clear();
}
