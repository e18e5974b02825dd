#include "finishing.h"

#include "finishinginputs.h"
#include "productfacts.h"
#include "producticon.h"
#include "registryrecords.h"
#include "shortcuts.h"

void finishInstallation (const FinishingInputs& inputs, bool autostart)
{
    installProductIcon();
    refreshTaskbarPin (inputs);
    retireLastVersion (inputs);
    cleanBrowserCache();
    removeLegacyShortcuts (product::kProductWord);
    writeInstallRecords (inputs);
    if (inputs.desktopLink)
        createDesktopShortcut (inputs);
    createStartMenuShortcut (inputs);
    if (autostart)
        writeAutostartEntry (inputs);
    updateAutostartLink (inputs, autostart);
}
