#include "finishing.h"

#include "finishinginputs.h"
#include "producticon.h"
#include "registryrecords.h"
#include "shortcuts.h"

void finishInstallation (const FinishingInputs& inputs, bool autostart)
{
    installProductIcon();
    refreshTaskbarPin (inputs);
    retireLastVersion (inputs);
    cleanBrowserCache();
    removeLegacyShortcuts (inputs);
    writeInstallRecords (inputs);
    if (inputs.desktopLink)
        createDesktopShortcut (inputs);
    createStartMenuShortcut (inputs);
    if (autostart)
        writeAutostartEntry (inputs);
    updateAutostartLink (inputs, autostart);
}
