#include "twfile.h"

#include "twfolder.h"

intptr_t TwFile::_openInFolder (uint32_t mode) const
{
    if (folder_ == nullptr)
        return -1;
    return folder_->openFile (name_, (mode & kWrite) != 0, true);
}
