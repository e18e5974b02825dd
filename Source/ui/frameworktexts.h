#pragma once

// Gives the framework the interface's words for the texts it shows itself: the folder dialog's
// title (the system's dialog too takes it), and on Linux the buttons, labels and places of its own
// folder browser and the answers of its alert boxes. Called before any window opens.
void useInterfaceLanguageForFrameworkTexts();
