#include "spillfile.h"

#include "ownedhandle_win.h"

#include <atomic>
#include <string>

struct SpillFile::Native
{
    OwnedHandle file;
};

std::unique_ptr<SpillFile> SpillFile::create (const std::wstring& folder)
{
    // A fresh name (never an existing one, nor a link), shared with no one, gone when closed.
    static std::atomic<unsigned> counter { 0 };
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt)
    {
        const std::wstring name = folder + L"\\.spill-" + std::to_wstring (GetCurrentProcessId()) + L"-" + std::to_wstring (counter++);
        file = CreateFileW (name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    auto native = std::make_unique<Native>();
    *native->file.receive() = file;
    return std::unique_ptr<SpillFile> (new SpillFile (std::move (native)));
}

SpillFile::SpillFile (std::unique_ptr<Native> native) : native_ (std::move (native)) {}

SpillFile::~SpillFile()
{
    if (mapped_ != nullptr)
        UnmapViewOfFile (mapped_); // before the file, whose closing deletes it
}

bool SpillFile::append (const void* data, size_t size)
{
    if (mapped_ != nullptr)
        return false;
    const auto* bytes = static_cast<const uint8_t*> (data);
    while (size > 0)
    {
        const DWORD chunk = static_cast<DWORD> (size < (1u << 30) ? size : (1u << 30));
        DWORD written = 0;
        if (! WriteFile (native_->file.get(), bytes, chunk, &written, nullptr) || written == 0)
            return false;
        bytes += written;
        size -= written;
        size_ += written;
    }
    return true;
}

bool SpillFile::readAt (size_t offset, void* data, size_t size) const
{
    auto* bytes = static_cast<uint8_t*> (data);
    while (size > 0)
    {
        OVERLAPPED at {};
        at.Offset = static_cast<DWORD> (static_cast<uint64_t> (offset) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD> (static_cast<uint64_t> (offset) >> 32);
        const DWORD chunk = static_cast<DWORD> (size < (1u << 30) ? size : (1u << 30));
        DWORD got = 0;
        if (! ReadFile (native_->file.get(), bytes, chunk, &got, &at) || got == 0)
            return false;
        bytes += got;
        offset += got;
        size -= got;
    }
    return true;
}

const uint8_t* SpillFile::map()
{
    if (mapped_ == nullptr && size_ > 0)
    {
        const HANDLE mapping = CreateFileMappingW (native_->file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping != nullptr)
        {
            const OwnedHandle owned (mapping); // the view keeps the mapping
            mapped_ = static_cast<const uint8_t*> (MapViewOfFile (mapping, FILE_MAP_READ, 0, 0, 0));
        }
    }
    return mapped_;
}
