#include "installerapplication.h"
#include "librarysearch.h"

// Runs before every static object of the program is made (the lowest priority number a program may
// use), so that no DLL is looked for outside the system folder, not even by the framework's own
// start-up.
__attribute__ ((constructor (101))) static void restrictLibrarySearchFirst()
{
    restrictLibrarySearch();
}

START_JUCE_APPLICATION (installerApplication)
