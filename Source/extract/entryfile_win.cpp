#include "entryfile_native.h"

bool EntryFile::create (const std::wstring& path)
{
    close();
    const HANDLE handle = CreateFileW (path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        createError_ = GetLastError();
        return false;
    }
    native_->file.handle = handle;
    native_->open = true;
    return true;
}

void EntryFile::Native::afterWrite (const void*, size_t) {}
