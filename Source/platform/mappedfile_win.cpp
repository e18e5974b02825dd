/*
 * Opens a file, makes a read-only mapping of it and hands the view to an object that unmaps it
 * when destroyed; a step that fails returns null.
 */
#include "mappedfile.h"

#include "ownedhandle_win.h"

std::unique_ptr<MappedFile> MappedFile::open (const std::wstring& path)
{
    // The view keeps the mapping and the mapping the file: both handles close once it is made.
    const OwnedHandle file (CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (! file.valid())
        return nullptr;
    LARGE_INTEGER size {};
    if (! GetFileSizeEx (file.get(), &size) || size.QuadPart <= 0)
        return nullptr;
    // The two zeros for the maximum size mean the file's current size, which fails for an empty
    // file.
    const OwnedHandle mapping (CreateFileMappingW (file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (! mapping.valid())
        return nullptr;
    // Length 0 maps from the offset to the end.
    const void* view = MapViewOfFile (mapping.get(), FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr)
        return nullptr;
    return std::unique_ptr<MappedFile> (new MappedFile (static_cast<const uint8_t*> (view), static_cast<size_t> (size.QuadPart)));
}

MappedFile::~MappedFile()
{
    UnmapViewOfFile (data_);
}
