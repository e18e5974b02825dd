#include "producticon.h"

#include "folderhandle.h"
#include "productfacts.h"
#include "resources.h"
#include "twdesktopaccount.h"
#include "twpath.h"
#include "twstring.h"
#include "twuserfolders.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
uint32_t littleEndian (const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

uint32_t bigEndian32 (const uint8_t* bytes)
{
    return uint32_t (bytes[0]) << 24 | uint32_t (bytes[1]) << 16 | uint32_t (bytes[2]) << 8 | bytes[3];
}

// The size of a square PNG image (from its header chunk), or 0 if the bytes are no such image.
// Icon themes take PNG files only: images of the group stored as bitmaps are left out.
uint32_t squarePngSize (const uint8_t* image, size_t size)
{
    static const uint8_t signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    if (size < 24 || std::memcmp (image, signature, sizeof signature) != 0 || std::memcmp (image + 12, "IHDR", 4) != 0)
        return 0;
    const uint32_t width = bigEndian32 (image + 16);
    return width == bigEndian32 (image + 20) ? width : 0;
}

} // namespace

bool installProductIcon()
{
    // The desktop user's icon theme, written as that user.
    const TwAsDesktopUser asUser;
    const std::optional<ResourceData> group = loadResource (product::kIconResourceType, product::kIconGroupId);
    const std::wstring theme = twDataHome();
    // The icon file's header: reserved 0, type 1 (icon), the image count; then 16 bytes per image,
    // its data's size and offset at 8 and 12.
    if (! group || theme.empty() || group->size < 6 || littleEndian (group->bytes.get(), 2) != 0 || littleEndian (group->bytes.get() + 2, 2) != 1)
        return false;
    const uint8_t* const bytes = group->bytes.get();
    const uint32_t count = littleEndian (bytes + 4, 2);
    if (group->size < 6 + 16 * size_t (count))
        return false;

    const std::wstring hicolor = theme + L"/icons/hicolor";
    bool written = true;
    uint32_t images = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* const entry = bytes + 6 + 16 * i;
        const size_t length = littleEndian (entry + 8, 4);
        const size_t offset = littleEndian (entry + 12, 4);
        if (offset > group->size || length > group->size - offset)
            return false;
        const uint32_t side = squarePngSize (bytes + offset, length);
        if (side == 0)
            continue;

        // Through the handles of the theme's folders, written beside its place and renamed over it:
        // run as root in a user's folders, no link planted on the way is followed, and a launcher
        // never reads half an image.
        FolderHandle::Status status = FolderHandle::Status::Failed;
        const std::unique_ptr<FolderHandle> folder = FolderHandle::openBelow (
            theme, L"icons/hicolor/" + toDecimalString (side) + L"x" + toDecimalString (side) + L"/apps", true, status);
        written = folder != nullptr && folder->writeFile (std::wstring (product::kDesktopName) + L".png", bytes + offset, length) && written;
        ++images;
    }
    // Launchers that keep the theme in memory look again when the theme's folder changes.
    utimensat (AT_FDCWD, toUtf8 (hicolor).c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
    return written && images > 0;
}

std::wstring productIconFor (const std::wstring&)
{
    return product::kDesktopName;
}
