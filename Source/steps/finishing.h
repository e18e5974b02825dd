#pragma once

struct FinishingInputs;

// The finishing steps after a successful deployment, in this order: install the product's icon
// for the links, refresh the taskbar pin, retire the last version, clean the browser cache, remove
// the links of earlier releases, write the install records, make the desktop and start-menu links,
// write the autostart entry if the option is on (an existing entry is neither rewritten nor removed
// when it is off), and bring the desktop's own autostart entry in line with the option (written
// when on, removed when off; on Windows the record is that entry). Each step deals with its own
// failures; none stops the others.
void finishInstallation (const FinishingInputs& inputs, bool autostart);
