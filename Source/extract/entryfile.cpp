#include "entryfile.h"

#include "entryfile_native.h"

#include <cstring>

EntryFile::EntryFile() : native_ (std::make_unique<Native>())
{
    File_Construct (&native_->file);
}

EntryFile::~EntryFile()
{
    close();
}

void EntryFile::close()
{
    if (native_->open)
        File_Close (&native_->file);
    native_->open = false;
}

bool EntryFile::writeAt (size_t offset, const void* data, size_t size)
{
    if (! native_->open)
        return false;

    // A repeated write starts over at its offset, so the file ends with exactly the bytes.
    Int64 start = static_cast<Int64> (offset);
    File_Seek (&native_->file, &start, SZ_SEEK_SET);
    size_t written = size;
    const WRes result = File_Write (&native_->file, data, &written);
    if (result != 0 || written != size)
        return false;
    if (offset == 0)
        native_->afterWrite (data, size);
    return true;
}

bool isProgramContent (const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    return (size >= 4 && std::memcmp (bytes, "\177ELF", 4) == 0) || (size >= 2 && bytes[0] == '#' && bytes[1] == '!');
}
