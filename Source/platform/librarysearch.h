#pragma once

// Limits where the process looks for DLLs loaded by name to the system folder, before any such DLL
// is loaded: the installer runs elevated from a folder any program of the user can write to (a
// downloads folder), and a DLL planted there under a system DLL's name must never run in it.
// Windows: SetDefaultDllDirectories (LOAD_LIBRARY_SEARCH_SYSTEM32); the DLLs that are not known
// system DLLs are delay-loaded, so none is looked for before this call. Linux: the loader takes
// libraries from the program's folder only when told to, so there is nothing to limit.
// False if the system refused.
bool restrictLibrarySearch();
