#include "entrywriter.h"

#include "entryfile.h"
#include "filesystem.h"
#include "heldfiles.h"
#include "productfacts.h"
#include "twlog.h"

#include <algorithm>

namespace
{
constexpr int kEntryRetries = 5;
constexpr size_t kArrivingPiece = 4 << 20;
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

bool writeEntryFile (bool isDirectory, const uint8_t* data, const size_t* size, const std::wstring& fullPath)
{
    if (isDirectory)
    {
        createDirectoryTree (fullPath);
        return true;
    }
    return writeArrivingFile (data, *size, fullPath, [] (size_t) { return true; });
}

bool writeArrivingFile (const uint8_t* data, size_t size, const std::wstring& fullPath, const std::function<bool (size_t)>& ready)
{
    const std::wstring old = fullPath + L".old";
    const auto moveExistingAside = [&] {
        deletePlainFile (old);
        moveAside (fullPath, old);
    };

    // A file that cannot be replaced (a running program) is moved aside to make room; one that
    // another program holds for a moment is waited for.
    EntryFile file;
    const uint32_t code = retryWhileHeld (false, [&]() -> uint32_t {
        if (file.create (fullPath))
            return 0;
        moveExistingAside();
        return file.create (fullPath) ? 0 : file.createError();
    });
    if (code != 0)
    {
        TWLOG (product::kLogModule) << L"entry not written: " << fullPath << twLastError << code;
        return false;
    }

    // Large pieces as the bytes come in; an empty file is one empty write.
    enum class Outcome { Written, WriteFailed, NotArriving };
    const auto writeAll = [&] {
        size_t written = 0;
        do
        {
            const size_t end = std::min (size, written + kArrivingPiece);
            if (! ready (end))
                return Outcome::NotArriving;
            if (! file.writeAt (written, data + written, end - written))
                return Outcome::WriteFailed;
            written = end;
        } while (written < size);
        return Outcome::Written;
    };

    Outcome outcome = writeAll();
    for (int repeat = 0; outcome == Outcome::WriteFailed && repeat < kEntryRetries; ++repeat)
    {
        // Start over in a new file under the entry's own name, so that a success always leaves
        // exactly the entry's bytes there.
        file.close();
        moveExistingAside();
        outcome = file.create (fullPath) ? writeAll() : Outcome::WriteFailed;
    }
    file.close();
    return outcome == Outcome::Written;
}
