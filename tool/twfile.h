#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TwFolder;

// A file opened by path, or by name in a folder held open, always shared for reading and writing;
// owns its handle.
class TwFile
{
public:
    enum Mode : uint32_t
    {
        kRead = 1,
        kWrite = 2,    // creates the file if missing; without it only an existing file opens
        kAppend = 4,   // position at the end after opening
        kTruncate = 8, // length 0 after opening
    };

    explicit TwFile (std::wstring path);
    // A file of a folder held open: opened by its name there, never through a link, and never if
    // it has another name as well (see TwFolder::openFile); its size read by its name there. With
    // no folder nothing opens.
    TwFile (std::shared_ptr<const TwFolder> folder, std::wstring name);
    ~TwFile();

    TwFile (const TwFile&) = delete;
    TwFile& operator= (const TwFile&) = delete;

    bool open (uint32_t mode);
    void close();
    bool isOpen() const;

    // Size of the file at the path (or at its name in its folder), read from its attributes (not
    // through the handle); -1 on failure.
    int64_t size() const;

    // Sets the length; the position becomes the smaller of the old position and the new length.
    bool setLength (int64_t length);

    // Writes at the current position in chunks of at most 32 MiB. Returns the bytes written, or -1
    // if nothing could be written at all.
    int64_t write (const void* data, int64_t count);

    const std::wstring& path() const { return path_; }

    static bool remove (const std::wstring& path);
    static bool rename (const std::wstring& from, const std::wstring& to);

    static constexpr int64_t kMaxChunk = 32 * 1024 * 1024;

private:
    struct Native;

    // The descriptor or handle of a file opened in its folder, or -1.
    intptr_t _openInFolder (uint32_t mode) const;

    std::wstring path_;
    std::shared_ptr<const TwFolder> folder_;
    std::wstring name_; // in the folder; empty for a file opened by path
    std::unique_ptr<Native> native_;
};
