/*
 * Sorts Windows error codes, counting access denied as a hold only after a fresh write.
 */
#include "heldfiles.h"

#include <windows.h>

bool isHeldFileError (uint32_t code, bool justWritten)
{
    return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || (justWritten && code == ERROR_ACCESS_DENIED);
}
