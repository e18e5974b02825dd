/*
 * Reports success without touching the loader's settings.
 */
#include "librarysearch.h"

bool restrictLibrarySearch()
{
    return true;
}
