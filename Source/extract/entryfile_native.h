#pragma once

#include "entryfile.h"

#include "7zFile.h"

struct EntryFile::Native
{
    CSzFile file;
    bool open = false;

    // Platform follow-up once the first bytes are written (Linux: the execute permission, by content).
    void afterWrite (const void* data, size_t size);
};
