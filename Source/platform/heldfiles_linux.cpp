/*
 * Takes EBUSY alone for a hold; a fresh write changes nothing here.
 */
#include "heldfiles.h"

#include <cerrno>

bool isHeldFileError (uint32_t code, bool)
{
    return code == EBUSY;
}
