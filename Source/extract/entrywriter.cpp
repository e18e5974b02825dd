#include "entrywriter.h"

#include "entryfile.h"
#include "filesystem.h"
#include "heldfiles.h"
#include "productfacts.h"
#include "twlog.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kEntryRetries = 5;
constexpr size_t kWritePiece = 4 << 20;
} // namespace

int moveAside (const std::wstring& from, const std::wstring& to)
{
    if (shellRename (from, to) == 0)
        return 0;
    if (movePlainFile (from, to))
        return 0;
    const uint32_t error = lastErrorCode();
    return error != 0 ? static_cast<int> (error) : 1;
}

namespace
{
void moveExistingAside (const std::wstring& fullPath)
{
    const std::wstring old = fullPath + L".old";
    deletePlainFile (old);
    moveAside (fullPath, old);
}

// Creates the entry's file; a file that cannot be replaced (a running program) is moved aside to
// make room, one that another program holds for a moment is waited for.
bool createEntryFile (EntryFile& file, const std::wstring& fullPath)
{
    const uint32_t code = retryWhileHeld (false, [&]() -> uint32_t {
        if (file.create (fullPath))
            return 0;
        moveExistingAside (fullPath);
        return file.create (fullPath) ? 0 : file.createError();
    });
    if (code != 0)
        TWLOG (product::kLogModule) << L"entry not written: " << fullPath << twLastError << code;
    return code == 0;
}
} // namespace

bool writeEntryFile (bool isDirectory, const uint8_t* data, const size_t* size, const std::wstring& fullPath)
{
    if (isDirectory)
    {
        createDirectoryTree (fullPath);
        return true;
    }
    EntryFile file;
    if (! createEntryFile (file, fullPath))
        return false;

    // In large pieces; an empty file is one empty write.
    const auto writeAll = [&] {
        size_t written = 0;
        do
        {
            const size_t end = std::min (*size, written + kWritePiece);
            if (! file.writeAt (written, data + written, end - written))
                return false;
            written = end;
        } while (written < *size);
        return true;
    };
    bool written = writeAll();
    for (int repeat = 0; ! written && repeat < kEntryRetries; ++repeat)
    {
        // Start over in a new file under the entry's own name, so that a success always leaves
        // exactly the entry's bytes there.
        file.close();
        moveExistingAside (fullPath);
        written = file.create (fullPath) && writeAll();
    }
    file.close();
    return written;
}

bool writeStreamedFile (size_t size, const std::wstring& fullPath, const std::function<bool (const uint8_t*&, size_t&)>& next)
{
    EntryFile file;
    if (! createEntryFile (file, fullPath))
        return false;
    const auto writeAt = [&] (size_t offset, const uint8_t* data, size_t count) {
        for (int attempt = 0; attempt <= kEntryRetries; ++attempt)
            if (file.writeAt (offset, data, count))
                return true;
        return false;
    };

    // The first write holds the file's first bytes, by which a program is recognised, whatever
    // the stretches' sizes.
    uint8_t head[4] = {};
    const size_t headSize = std::min<size_t> (size, sizeof head);
    size_t written = 0;
    bool sound = headSize > 0 || writeAt (0, head, 0);
    while (sound && written < size)
    {
        const uint8_t* data = nullptr;
        size_t count = 0;
        if (! next (data, count) || count == 0 || count > size - written)
        {
            sound = false;
            break;
        }
        if (written == 0 && count >= headSize)
        {
            sound = writeAt (0, data, count);
            written = count;
            continue;
        }
        if (written < headSize)
        {
            const size_t taken = std::min (count, headSize - written);
            std::memcpy (head + written, data, taken);
            written += taken;
            data += taken;
            count -= taken;
            if (written < headSize)
                continue;
            sound = writeAt (0, head, headSize);
        }
        if (sound && count > 0)
            sound = writeAt (written, data, count);
        written += count;
    }
    file.close();
    return sound;
}
