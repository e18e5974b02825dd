#pragma once

#include <string>

struct FinishingInputs;

// The finishing steps that bring the user's shell in line with the installation. Nothing here is
// reported: a folder the shell cannot supply skips the step, a failed link or deletion leaves
// things as they were. The links' folder names, file names and descriptions are the product's
// fixed words (productfacts.h), whatever names the settings carry for the records.

// Points the user's taskbar pin of the product's browser, if there is one, at the browser of the
// version installed now (the installer never pins the browser itself).
void refreshTaskbarPin (const FinishingInputs& inputs);

// Deletes the product's browser cache when it has grown beyond 200 MiB.
void cleanBrowserCache();

// Removes the links earlier releases made under a word (the product word): on the desktop, the
// start-menu folder holding one, and in the all-users startup folder.
void removeLegacyShortcuts (const std::wstring& word);

// The desktop link to the product: on a first install, or when the user kept the earlier one.
void createDesktopShortcut (const FinishingInputs& inputs);

// The start-menu link to the product, in the company and product folders.
void createStartMenuShortcut (const FinishingInputs& inputs);

// The desktop's own autostart entry of the product (see autostartlink.h): while the option is on,
// one that starts the product as the autostart record does; when it is off, none.
void updateAutostartLink (const FinishingInputs& inputs, bool autostart);
