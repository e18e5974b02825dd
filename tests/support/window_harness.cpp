// Shows the installer's real window in one state until it is killed, for the scripts that read
// pixels from screenshots of it:
//   window_harness welcome | welcome-expanded | welcome-invalid | welcome-nospace | finished
//                  | error-damaged | error-copy
//   window_harness installing <done> <total>     the progress bar at done / total
//   window_harness folder-browser | directory-list
//                  the welcome view with its options open and, over it, the folder browser its
//                  browse button opens or its directory field's list of choices
// TW_HARNESS_VERSION, if set, is the product version the window shows instead of the built-in one
// (the view of another release's installer).
// The window is the one the installer shows (the controller's window holder, the content's view
// operations); only the install itself is left out.
#include "installer.h"
#include "installsettings.h"
#include "maincontentcomponent.h"
#include "mainwindow.h"
#include "twpath.h"
#include "twstring.h"
#include "twversion.h"

#include <cstdlib>
#include <juce_gui_basics/juce_gui_basics.h>
#include <string>

namespace
{
template <typename Wanted>
Wanted* findChild (juce::Component& parent)
{
    for (juce::Component* child : parent.getChildren())
    {
        if (auto* wanted = dynamic_cast<Wanted*> (child))
            return wanted;
        if (auto* below = findChild<Wanted> (*child))
            return below;
    }
    return nullptr;
}

// What opens over the window, opened as a click would open it once the window stands and its
// options panel has opened (a list opened over a field not yet on screen closes at once).
void openOver (MainContentComponent& content, const std::string& state)
{
    content.expandOptions();
    juce::Timer::callAfterDelay (500, [&content, state] {
        auto* chooser = findChild<juce::FilenameComponent> (content);
        if (chooser == nullptr)
            std::exit (3);
        if (state == "directory-list")
            findChild<juce::ComboBox> (*chooser)->showPopup();
        else
            findChild<juce::Button> (*chooser)->triggerClick();
    });
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string state = argv[1];

    juce::ScopedJuceInitialiser_GUI gui;
    InstallSettings::setAutostart (true);
    InstallerApp controller;
    if (const char* version = std::getenv ("TW_HARNESS_VERSION"))
        InstallSettings::setVersion (parseVersion (utf8ToWide (version)));
    controller.setInstallPath (joinPath (joinPath (localAppDataPath(), L"Brannock"), L"Tarnwick"));
    MainWindowHolder holder;
    holder.showAndActivate();
    MainContentComponent& content = *holder.getContent();
    content.showWelcomeView();

    if (state == "welcome-expanded")
    {
        content.expandOptions();
    }
    else if (state == "installing" && argc == 4)
    {
        content.showInstallingView();
        content.showInstallProgress (static_cast<uint32_t> (std::atoi (argv[2])), static_cast<uint32_t> (std::atoi (argv[3])));
    }
    else if (state == "finished")
    {
        content.showInstallingView();
        content.showFinishedView();
        content.showSuccessMessage();
    }
    else if (state == "welcome-invalid")
    {
        content.showInvalidDirMessage();
    }
    else if (state == "welcome-nospace")
    {
        content.showDiskSpaceMessage();
    }
    else if (state == "error-damaged" || state == "error-copy")
    {
        content.showInstallingView();
        content.showErrorView();
        if (state == "error-damaged")
            content.showPackageDamagedMessage();
        else
            content.showCopyFailedMessage();
    }
    else if (state == "folder-browser" || state == "directory-list")
    {
        openOver (content, state);
    }
    else if (state != "welcome")
    {
        return 2;
    }

    juce::MessageManager::getInstance()->runDispatchLoopUntil (300000);
    return 0;
}
