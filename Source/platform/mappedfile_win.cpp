#include "mappedfile.h"

#include <windows.h>

std::unique_ptr<MappedFile> MappedFile::open (const std::wstring& path)
{
    const HANDLE file = CreateFileW (path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER size {};
    HANDLE mapping = nullptr;
    if (GetFileSizeEx (file, &size) && size.QuadPart > 0)
        mapping = CreateFileMappingW (file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    CloseHandle (file); // the mapping keeps the file
    if (mapping == nullptr)
        return nullptr;
    const void* view = MapViewOfFile (mapping, FILE_MAP_READ, 0, 0, 0);
    CloseHandle (mapping); // the view keeps the mapping
    if (view == nullptr)
        return nullptr;
    return std::unique_ptr<MappedFile> (new MappedFile (static_cast<const uint8_t*> (view), static_cast<size_t> (size.QuadPart)));
}

MappedFile::~MappedFile()
{
    UnmapViewOfFile (data_);
}
