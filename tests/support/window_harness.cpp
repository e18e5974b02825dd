// Shows the installer's real window in one state until it is killed, for the scripts that read
// pixels from screenshots of it:
//   window_harness welcome | welcome-expanded | welcome-invalid | welcome-nospace | finished
//                  | error-damaged | error-copy
//   window_harness installing <done> <total>     the progress bar at done / total
//   window_harness folder-browser | directory-list
//                  the welcome view with its options open and, over it, the folder browser its
//                  browse button opens or its directory field's list of choices
//   window_harness places
//                  prints, without showing the window, where the parts the scripts click or read
//                  sit, one "name x y width height" a line: in pixels of the window for the
//                  window, its content and its close button, else of the content; then the
//                  window's height in each view ("view <state> <height>")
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

#include "windowlayout.h"

#include <cstdio>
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

// Opens the field's list, and again while it is not seen within two seconds: under Wine on a
// loaded machine a list once never showed.
void openList (juce::ComboBox& field, int attempts)
{
    field.showPopup();
    juce::Timer::callAfterDelay (2000, [&field, attempts] {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c->isShowing() && c->getName() == "menu")
                return;
        if (attempts > 1)
        {
            juce::PopupMenu::dismissAllActiveMenus();
            openList (field, attempts - 1);
        }
    });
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
            openList (*findChild<juce::ComboBox> (*chooser), 5);
        else
            findChild<juce::Button> (*chooser)->triggerClick();
    });
}

void printPlace (const char* name, juce::Rectangle<int> area)
{
    std::printf ("%s %d %d %d %d\n", name, area.getX(), area.getY(), area.getWidth(), area.getHeight());
}

// The parts' places as this build lays them out: the options panel open, the progress bar where
// the installing view puts it.
void printPlaces (MainWindowHolder& holder)
{
    MainWindow& window = *holder.getWindow();
    MainContentComponent& content = *holder.getContent();
    content.initialiseControls();
    const auto inContent = [&content] (juce::Component& part) { return content.getLocalArea (&part, part.getLocalBounds()); };
    printPlace ("window", window.getLocalBounds());
    printPlace ("window-expanded", { 0, 0, layout::kWindowWidth, layout::kExpandedHeight });
    printPlace ("content", window.getLocalArea (&content, content.getLocalBounds()));
    if (juce::Button* close = window.getCloseButton())
        printPlace ("close", window.getLocalArea (close, close->getLocalBounds()));
    printPlace ("logo", { layout::kLogo.x, layout::kLogo.y, 0, 0 });
    content.expandOptions();
    printPlace ("primary", inContent (*content.getInstallButton()));
    printPlace ("more-options", inContent (*content.getMoreOptionsButton()));
    juce::FilenameComponent& chooser = *content.getInstallDirChooser();
    printPlace ("directory-chooser", inContent (chooser));
    printPlace ("browse", inContent (*findChild<juce::Button> (chooser)));
    printPlace ("autostart", inContent (*content.getAutostartToggle()));
    content.showInstallingView();
    printPlace ("progress-bar", inContent (*content.getProgressBar()));
    std::fflush (stdout);
}

// Puts the content, in its welcome view, into one of the states the window shows; false for a state
// the harness does not know.
bool showState (MainContentComponent& content, const std::string& state, int argc, char** argv)
{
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
        return false;
    }
    return true;
}

// The window's height in each view the scripts take a reference of, one "view <state> <height>" a
// line: a view whose message opens the options panel is taller.
void printViewHeights()
{
    for (const char* state : { "welcome", "welcome-expanded", "welcome-invalid", "welcome-nospace", "finished", "error-damaged", "error-copy" })
    {
        MainWindowHolder holder;
        MainContentComponent& content = *holder.getContent();
        content.initialiseControls();
        showState (content, state, 0, nullptr);
        std::printf ("view %s %d\n", state, content.isOptionsExpanded() ? layout::kExpandedHeight : layout::kCollapsedHeight);
    }
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string state = argv[1];

    juce::ScopedJuceInitialiser_GUI gui;
    InstallerApp controller;
    if (const char* version = std::getenv ("TW_HARNESS_VERSION"))
        InstallSettings::setVersion (parseVersion (utf8ToWide (version)));
    controller.setInstallPath (joinPath (joinPath (localAppDataPath(), L"Brannock"), L"Tarnwick"));
    if (state == "places")
    {
        {
            MainWindowHolder holder;
            printPlaces (holder);
        }
        printViewHeights();
        return 0;
    }
    MainWindowHolder holder;
    holder.showAndActivate();
    if (! showState (*holder.getContent(), state, argc, argv))
        return 2;

    juce::MessageManager::getInstance()->runDispatchLoopUntil (300000);
    return 0;
}
