#pragma once

struct FinishingInputs;

// The finishing steps after a successful deployment, in this order: install the product's icon
// for the links, refresh the taskbar pin, retire the last version, clean the browser cache, remove
// the links of earlier releases, write the install records, make the desktop and start-menu links,
// and write the autostart entry if the option is on (an existing entry is neither rewritten nor
// removed when it is off). Each step deals with its own failures; none stops the others.
void finishInstallation (const FinishingInputs& inputs, bool autostart);
