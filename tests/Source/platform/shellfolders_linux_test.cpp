// Where the Linux build finds the user's shell folders: the XDG rules desktops follow.
#include "shellfolders.h"

#include "testsupport.h"
#include "twpath.h"
#include "twstring.h"

#include <cstdlib>
#include <gtest/gtest.h>

TEST (ShellFoldersLinux, TheFoldersFollowTheXdgRules)
{
    std::wstring programs, roaming;
    ASSERT_TRUE (programsFolder (programs));
    ASSERT_TRUE (roamingDataFolder (roaming));

    // The desktop is the folder of user-dirs.dirs, else ~/Desktop, and only when it exists.
    const std::wstring home = utf8ToWide (std::getenv ("HOME"));
    std::wstring desktop;
    shellDeletePath (home + L"/Desktop");
    EXPECT_FALSE (desktopFolder (desktop));
    ensureDirectory (home + L"/Desktop");
    EXPECT_TRUE (desktopFolder (desktop));
    EXPECT_EQ (desktop, home + L"/Desktop");

    ensureDirectory (home + L"/桌面");
    ASSERT_TRUE (testsupport::writeFile (roaming + L"/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n"));
    EXPECT_TRUE (desktopFolder (desktop));
    EXPECT_EQ (desktop, home + L"/桌面");
    ASSERT_TRUE (testsupport::writeFile (roaming + L"/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/\"\n"));
    EXPECT_FALSE (desktopFolder (desktop)) << "a desktop set to the home folder means none";
    shellDeletePath (roaming + L"/user-dirs.dirs");

    EXPECT_EQ (programs, utf8ToWide (std::getenv ("XDG_DATA_HOME")) + L"/applications");
    EXPECT_EQ (roaming, utf8ToWide (std::getenv ("XDG_CONFIG_HOME")));
}
