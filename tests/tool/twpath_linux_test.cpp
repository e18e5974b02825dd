// The Linux build's local application-data folder: the XDG data folder, made when missing.
#include "twpath.h"

#include "testsupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

using testsupport::TempDir;

TEST (TwPathLinux, LocalApplicationDataFollowsTheXdgDataFolderAndIsCreated)
{
    TempDir scratch;
    const std::wstring data = scratch / L"new" + kTwPathSeparator + L"data";
    testsupport::setEnvironment ("XDG_DATA_HOME", data + L"/");
    EXPECT_EQ (localAppDataPath(), data);
    EXPECT_TRUE (pathExists (data));

    // Without XDG_DATA_HOME: ~/.local/share.
    unsetenv ("XDG_DATA_HOME");
    testsupport::setEnvironment ("HOME", scratch.path());
    EXPECT_EQ (localAppDataPath(), scratch.path() + L"/.local/share");
}
