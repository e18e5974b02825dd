#include "registry.h"

#include "testsupport.h"
#include "twpath.h"

#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::join;
using testsupport::TempDir;

// Run as root with a user's folders (a user's configuration folder), the per-user records are
// written where that user may plant links: a write never goes through one, whether the link is
// the database's folder or the database itself; it fails, and what the link leads to stays as it
// was.
TEST (RegistryLinux, TheRecordsAreNeverWrittenThroughALink)
{
    const struct
    {
        bool fileLink;
        const char* what;
    } cases[] = {
        { false, "the database's folder a link" },
        { true, "the database a link" },
    };
    for (const auto& c : cases)
    {
        if (c.fileLink && geteuid() != 0)
            continue; // an account's own links lead only to its own files
        TempDir scratch;
        TempDir outside;
        const std::wstring config = scratch / L"config";
        testsupport::ScopedEnvironment inScratch ("XDG_CONFIG_HOME", config);
        ASSERT_EQ (ensureDirectory (c.fileLink ? join (config, L"Brannock") : config), 0);
        const std::wstring victim = join (outside.path(), L"HKEY_CURRENT_USER.db");
        ASSERT_TRUE (testsupport::writeFile (victim, ""));
        ASSERT_TRUE (c.fileLink ? testsupport::makeFileLink (join (join (config, L"Brannock"), L"HKEY_CURRENT_USER.db"), victim)
                                : testsupport::makeFolderLink (join (config, L"Brannock"), outside.path()));

        EXPECT_FALSE (regSetString (RegistryRoot::CurrentUser, L"Software\\Brannock\\Tarnwick", L"current", L"1.7.4")) << c.what;
        EXPECT_EQ (testsupport::readFile (victim), "") << c.what;
        EXPECT_FALSE (pathExists (victim + L"-journal")) << c.what;
    }
}
