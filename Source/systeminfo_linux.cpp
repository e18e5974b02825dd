#include "systeminfo.h"

bool isSixtyFourBitWindows()
{
    return sizeof (void*) == 8;
}
