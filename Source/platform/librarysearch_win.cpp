/*
 * Sets the default for the whole process, which later LoadLibrary calls by bare name follow.
 */
#include "librarysearch.h"

#include <windows.h>

bool restrictLibrarySearch()
{
    return SetDefaultDllDirectories (LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
}
