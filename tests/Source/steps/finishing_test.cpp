/*
 * Runs the finishing steps of an install against the real registry records, shortcuts and folders
 * of the test machine, then reads back what they left. A test seeds the earlier state through the
 * helpers, calls finish(), which gathers the records afresh and hands them to finishInstallation,
 * and compares records, links and folders with what it expects. The records, the shell folders and
 * InstallSettings are shared by the tests, so the fixture clears or resets them around each one,
 * and tests that loop over cases clear the records again per case. Seeding has to come before
 * finish(), because the inputs are read at that moment. The last two tests need an environment
 * variable and skip themselves without it.
 */
#include "finishing.h"

#include "autostartlink.h"
#include "filesystem.h"
#include "finishinginputs.h"
#include "installdircheck.h"
#include "installsettings.h"
#include "productfacts.h"
#include "records.h"
#include "registryrecords.h"
#include "shellfolders.h"
#include "shelllink.h"
#include "shortcuts.h"
#include "testsupport.h"
#include "twdesktopaccount.h"
#include "twfile.h"
#include "twpath.h"
#include "twstring.h"
#include "twversion.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

using testsupport::join;
using testsupport::LinkFields;
using testsupport::TempDir;

namespace
{
// The platform's suffix for programs, appended wherever a test names one, so that the same
// expectations hold where programs have no suffix.
const std::wstring kExe = testsupport::executableSuffix();

// Reads a string value for comparison. A missing value and one of another type come back as marker
// texts in angle brackets, so an EXPECT_EQ can also demand absence, and a failure shows which of
// the two it met.
std::wstring recorded (RegistryRoot root, const std::wstring& key, const std::wstring& name)
{
    testsupport::RawValue value;
    if (! testsupport::readRawValue (root, key, name, value))
        return L"<missing>";
    // Type 1 is REG_SZ. A number stored where a string belongs therefore fails the comparison
    // instead of being converted.
    return value.type == 1 ? value.text : L"<not a string>";
}

// A 32-bit number value (REG_DWORD) in decimal, as the platform reads it back.
std::wstring recordedNumber (RegistryRoot root, const std::wstring& key, const std::wstring& name)
{
    testsupport::RawValue value;
    std::wstring text;
    if (! testsupport::readRawValue (root, key, name, value))
        return L"<missing>";
    // Type 4 is REG_DWORD. The type comes from the raw read and the decimal text from
    // regQueryString, so both must succeed before the text is returned.
    return value.type == 4 && regQueryString (root, key, name, text) ? text : L"<not a number>";
}

// Checks that the per-user and the machine-wide key hold the same version records. Pass
// "<missing>" as last to demand that the value is absent, as after a first install.
void expectVersionRecords (const std::wstring& current, const std::wstring& last)
{
    for (const RegistryRoot root : { RegistryRoot::CurrentUser, RegistryRoot::LocalMachine })
    {
        const char* where = root == RegistryRoot::CurrentUser ? "per user" : "machine-wide";
        EXPECT_EQ (recorded (root, product::kVersionKey, L"current"), current) << where;
        EXPECT_EQ (recorded (root, product::kVersionKey, L"last"), last) << where;
        EXPECT_EQ (recorded (root, product::kVersionKey, L"LastCheckTime"), L"0") << where;
    }
}

// Puts an earlier installation on record: the versions under both roots, the install path under
// the machine's only. It must run before inputs(), finish() or chosenDir(), which read the records
// when called.
void seedVersionRecords (const std::wstring& current, const std::wstring& last, const std::wstring& installPath)
{
    for (const bool perUser : { true, false })
    {
        setVersionValue (perUser, L"current", current);
        setVersionValue (perUser, L"last", last);
    }
    regSetString (RegistryRoot::LocalMachine, product::kProductKey, L"InstallPath", installPath);
}

// Turns a folder query that fills an out-parameter into an expression. A failed query is noted
// with EXPECT and not ASSERT, because gtest's fatal checks return without a value and cannot stand
// in a function that returns one.
std::wstring folderOf (bool (*folder) (std::wstring&))
{
    std::wstring path;
    EXPECT_TRUE (folder (path));
    return path;
}

// Links are named by a word plus the platform's shortcut suffix; callers pass the word alone.
std::wstring linkIn (const std::wstring& folder, const std::wstring& word)
{
    return join (folder, word + kShortcutSuffix);
}

// Two levels below the programs folder, company then product. The company level is the one
// replaced by a link in the planted-link test.
std::wstring startMenuFolder()
{
    return join (join (folderOf (programsFolder), L"Brannock"), L"Tarnwick");
}

// Builds the path where Windows keeps a user's taskbar pins, below the roaming data folder. It
// only names the place: a test that wants a pin there has to make it with makeLink.
std::wstring taskbarPin()
{
    std::wstring pin = folderOf (roamingDataFolder);
    for (const wchar_t* name : { L"Microsoft", L"Internet Explorer", L"Quick Launch", L"User Pinned", L"TaskBar" })
        pin = join (pin, name);
    return join (pin, std::wstring (L"TarnwickBrowser") + kShortcutSuffix);
}

// Plants a link as an earlier installer or the user would have left it, making its folder first.
// The target serves as the icon as well, and the target's folder is the working directory. A
// failed ASSERT here leaves this helper only; the calling test goes on with the failure recorded.
void makeLink (const std::wstring& linkPath, const std::wstring& target)
{
    ensureDirectory (removeFileSpec (linkPath));
    ASSERT_GE (createShortcut (target, L"", linkPath, L"Varnholt", removeFileSpec (target), target), 0) << toUtf8 (linkPath);
}

// Checks every field of a product link against the given install folder. An unreadable link ends
// the helper at once, since the fields would then mean nothing, but the calling test continues.
void expectProductLink (const std::wstring& linkPath, const std::wstring& installPath)
{
    LinkFields fields;
    ASSERT_TRUE (testsupport::readLink (linkPath, fields)) << toUtf8 (linkPath);
    EXPECT_EQ (fields.target, join (installPath, L"tarnwick" + kExe));
    EXPECT_EQ (fields.arguments, L"");
    EXPECT_EQ (fields.description, L"Varnholt");
    EXPECT_EQ (fields.workingDirectory, installPath);
    EXPECT_EQ (fields.iconPath, testsupport::linkIconOf (join (installPath, L"tarnwick" + kExe)));
    // An empty report means that the platform's link check had nothing to say; any other text
    // appears in the failure message.
    EXPECT_EQ (testsupport::linkCheckReport (linkPath), "");
}

// Creates a small file along with its missing parent folders. The planted-link test compares
// against this exact content later, so changing the text here means changing it there too.
bool plantFile (const std::wstring& path)
{
    ensureDirectory (removeFileSpec (path));
    return testsupport::writeFile (path, "runtime");
}

// The local date as "YYYYMMDD".
std::wstring today()
{
    const std::time_t now = std::time (nullptr);
    char text[16] = {};
    std::strftime (text, sizeof text, "%Y%m%d", std::localtime (&now));
    return utf8ToWide (text);
}

// Sorted, because the order of a directory listing is up to the file system and the callers
// compare with a fixed list. The entries for the folder itself and its parent are left out.
std::vector<std::wstring> namesIn (const std::wstring& folder)
{
    std::vector<std::wstring> names;
    listDirectory (folder, L"*", [&names] (const std::wstring& name, bool) {
        if (name != L"." && name != L"..")
            names.push_back (name);
    });
    std::sort (names.begin(), names.end());
    return names;
}

// Version 1.7.4 being installed into a fresh folder, on a machine without records: the finishing
// steps read what the records say, as the controller hands it to them.
class Finishing : public ::testing::Test
{
protected:
    // Clears before the test as well as after it, so records left by an interrupted run do not
    // count as an earlier installation. Version and autostart are set again each time because
    // InstallSettings keeps what the previous test put there.
    void SetUp() override
    {
        testsupport::clearInstallState();
        testsupport::prepareShellFolders();
        InstallSettings::setVersion ({ 1, 7, 4 });
        InstallSettings::setAutostart (true);
        install = join (base.path(), L"Brannock") + kTwPathSeparator + L"Tarnwick";
        ensureDirectory (install);
    }

    void TearDown() override { testsupport::clearInstallState(); }

    // Follows the install member, so a test that assigns another folder gets the matching program
    // path without further changes.
    std::wstring exe() const { return join (install, L"tarnwick" + kExe); }

    // Combines the fixed facts of the release with whatever the records say now. installPath is
    // where this run installs, while registeredInstallPath is where the records place the earlier
    // installation; the two differ when a test seeds another path.
    FinishingInputs inputs() const
    {
        const RecordedInstallation recorded = readRecordedInstallation();
        FinishingInputs inputs;
        inputs.installPath = install;
        inputs.version = L"1.7.4";
        inputs.companyName = L"Brannock";
        inputs.displayName = L"Varnholt";
        inputs.registeredInstallPath = recorded.installPath;
        inputs.lastVersion = recorded.lastVersion;
        inputs.currentVersion = recorded.currentVersion;
        return inputs;
    }

    // Reads the records anew on each call, so a second finish() in one test sees the first as the
    // earlier installation.
    void finish() const { finishInstallation (inputs(), InstallSettings::getAutostart()); }

    // The folder the installer would offer: the recorded one if there is one, otherwise a default
    // built from the company and product names.
    static std::wstring chosenDir() { return chooseInstallDir (readRecordedInstallation().installPath, L"Brannock", L"Tarnwick"); }

    TempDir base;
    std::wstring install;
};
} // namespace

TEST_F (Finishing, AFirstInstallationRecordsItselfAndMakesBothLinks)
{
    // With nothing on record the versions read as 0.0.0 and not as empty text, which lets later
    // code compare them as versions.
    const RecordedInstallation none = readRecordedInstallation();
    EXPECT_EQ (none.lastVersion, L"0.0.0");
    EXPECT_EQ (none.currentVersion, L"0.0.0");
    EXPECT_EQ (none.installPath, L"");
    EXPECT_EQ (chosenDir(), join (join (programFilesPath(), L"Brannock"), L"Tarnwick"));
    // plantFile is used here for the folder it makes; the next line replaces the small content
    // with one of a known size.
    ASSERT_TRUE (plantFile (join (join (install, L"1.7.4"), L"runtime.pak")));
    // One byte above 3 MiB, to tell rounding up from rounding down: 3 * 1024 KiB is 3072, and the
    // extra byte must make the recorded size 3073.
    ASSERT_TRUE (testsupport::writeFile (join (join (install, L"1.7.4"), L"runtime.pak"), std::string (3 * 1024 * 1024 + 1, 'r')));

    // The date is taken on both sides of finish(), so a run that crosses midnight still matches
    // one of the two.
    const std::wstring dayBefore = today();
    finish();
    const std::wstring dayAfter = today();

    // There was no earlier version to retire, so "last" must be absent and not written as 0.0.0.
    expectVersionRecords (L"1.7.4", L"<missing>");
    const RegistryRoot machine = RegistryRoot::LocalMachine;
    EXPECT_EQ (recorded (machine, product::kUninstallKey, L"DisplayName"), L"Varnholt 1.7.4");
    EXPECT_EQ (recorded (machine, product::kUninstallKey, L"UninstallString"), L"\"" + join (install, L"uninstall" + kExe) + L"\"");
    EXPECT_EQ (recorded (machine, product::kUninstallKey, L"DisplayIcon"), exe());
    EXPECT_EQ (recorded (machine, product::kUninstallKey, L"DisplayVersion"), L"1.7.4");
    EXPECT_EQ (recorded (machine, product::kUninstallKey, L"Publisher"), L"Brannock");
    // What the list of installed programs shows: where, how big (KiB, rounded up), since when, and
    // no modify or repair buttons.
    EXPECT_EQ (recorded (machine, product::kUninstallKey, L"InstallLocation"), install);
    // The folder holds the single file of 3 MiB and one byte, hence 3073 KiB.
    EXPECT_EQ (recordedNumber (machine, product::kUninstallKey, L"EstimatedSize"), L"3073");
    const std::wstring date = recorded (machine, product::kUninstallKey, L"InstallDate");
    EXPECT_TRUE (date == dayBefore || date == dayAfter) << toUtf8 (date);
    EXPECT_EQ (recordedNumber (machine, product::kUninstallKey, L"NoModify"), L"1");
    EXPECT_EQ (recordedNumber (machine, product::kUninstallKey, L"NoRepair"), L"1");
    EXPECT_EQ (recorded (machine, product::kProductKey, L"InstallPath"), install);
    EXPECT_EQ (recorded (RegistryRoot::CurrentUser, product::kRunKey, L"Tarnwick"), L"\"" + exe() + L"\" -auto");
    EXPECT_EQ (recorded (RegistryRoot::CurrentUser, product::kUninstallKey, L"DisplayName"), L"<missing>") << "the uninstall entry is the machine's";

    expectProductLink (linkIn (folderOf (desktopFolder), L"Varnholt"), install);
    expectProductLink (linkIn (startMenuFolder(), L"Varnholt"), install);
    EXPECT_FALSE (pathExists (taskbarPin())) << "the installer never pins the browser itself";
    EXPECT_EQ (testsupport::installedIconSizes(), testsupport::productIconSizes()) << "one image per size, nothing left beside them";

    // The next start reads what this one recorded.
    const RecordedInstallation next = readRecordedInstallation();
    // The absent "last" value reads back as 0.0.0, while the recorded path now takes the place of
    // the default folder.
    EXPECT_EQ (next.currentVersion, L"1.7.4");
    EXPECT_EQ (next.lastVersion, L"0.0.0");
    EXPECT_EQ (next.installPath, install);
    EXPECT_EQ (chosenDir(), install);
}

TEST_F (Finishing, AnUpdateRetiresTheLastVersionAndKeepsTheUsersChoices)
{
    // Installed 1.7.3 after 1.7.2; the user deleted the desktop link, pinned the browser, and
    // switched autostart off, leaving an older entry; an older installer left its own links.
    seedVersionRecords (L"1.7.3", L"1.7.2", install);
    // Both version folders must exist beforehand. Otherwise the check that 1.7.2 is gone would
    // pass without any deletion, and nothing would show that 1.7.3 is spared.
    for (const wchar_t* version : { L"1.7.2", L"1.7.3" })
        ASSERT_TRUE (plantFile (join (join (install, version), L"libcef.dll")));
    // Points outside the install folder, so the entry differs from the one this install would
    // write and an unwanted rewrite shows up.
    const std::wstring oldEntry = L"\"" + join (join (base.path(), L"old"), L"tarnwick" + kExe) + L"\" -auto";
    regSetString (RegistryRoot::CurrentUser, product::kRunKey, product::kAutostartValue, oldEntry);
    InstallSettings::setAutostart (false);
    makeLink (taskbarPin(), join (join (install, L"1.7.3"), std::wstring (product::kBrowserExecutableName)));
    makeLink (linkIn (startMenuFolder(), L"Tarnwick"), exe());
    // A file that is no link. Its absence afterwards shows that the old start menu folder was
    // removed whole, not merely cleared of its link.
    ASSERT_TRUE (testsupport::writeFile (join (startMenuFolder(), L"readme.txt"), "old"));
    makeLink (linkIn (folderOf (desktopFolder), L"Tarnwick"), exe());
    makeLink (linkIn (folderOf (commonStartupFolder), L"Tarnwick"), exe());

    // Confirms the seeded state before the run: 1.7.2 is the version to retire and 1.7.3 the one
    // that becomes the last.
    const RecordedInstallation earlier = readRecordedInstallation();
    EXPECT_EQ (earlier.lastVersion, L"1.7.2");
    EXPECT_EQ (earlier.currentVersion, L"1.7.3");
    EXPECT_EQ (chosenDir(), install);
    finish();

    EXPECT_FALSE (pathExists (join (install, L"1.7.2"))) << "the retired version folder is deleted";
    EXPECT_TRUE (pathExists (join (join (install, L"1.7.3"), L"libcef.dll")));
    // The records move up by one: the former current 1.7.3 becomes "last" and 1.7.4 becomes
    // "current". The folder of 1.7.3 stays because it is now the last version.
    expectVersionRecords (L"1.7.4", L"1.7.3");
    EXPECT_EQ (recorded (RegistryRoot::CurrentUser, product::kRunKey, L"Tarnwick"), oldEntry) << "autostart off leaves the entry";

    EXPECT_FALSE (pathExists (linkIn (folderOf (desktopFolder), L"Varnholt"))) << "the user deleted it";
    EXPECT_FALSE (pathExists (linkIn (folderOf (desktopFolder), L"Tarnwick")));
    EXPECT_FALSE (pathExists (linkIn (folderOf (commonStartupFolder), L"Tarnwick")));
    EXPECT_EQ (namesIn (startMenuFolder()), std::vector<std::wstring> { L"Varnholt" + std::wstring (kShortcutSuffix) })
        << "the old folder went and came back with only the new link";
    expectProductLink (linkIn (startMenuFolder(), L"Varnholt"), install);

    // An existing pin is rewritten for the new version folder: it pointed at the browser in 1.7.3
    // and must now name the one in 1.7.4, with working directory and icon to match.
    LinkFields pin;
    ASSERT_TRUE (testsupport::readLink (taskbarPin(), pin));
    const std::wstring versionFolder = join (install, L"1.7.4");
    EXPECT_EQ (pin.target, join (versionFolder, product::kBrowserExecutableName));
    EXPECT_EQ (pin.workingDirectory, versionFolder);
    EXPECT_EQ (pin.description, L"Varnholt");
    EXPECT_EQ (pin.iconPath, testsupport::linkIconOf (pin.target));
    EXPECT_EQ (testsupport::linkCheckReport (taskbarPin()), "");
}

// The records carry the names the settings hold; the links are named by the product's own words
// whatever those are, and the earlier releases' links by the product word still go.
TEST_F (Finishing, TheLinksKeepTheProductsWordsWhateverNamesTheSettingsHold)
{
    // Unlike the update test, this one has an existing desktop link under the product's word, so
    // the run must refresh it and not leave it out.
    seedVersionRecords (L"1.7.3", L"1.7.2", install);
    // The user kept the desktop link, which pointed at an earlier place.
    makeLink (linkIn (folderOf (desktopFolder), L"Varnholt"), join (join (base.path(), L"earlier"), L"tarnwick" + kExe));
    makeLink (linkIn (folderOf (desktopFolder), L"Tarnwick"), exe());
    makeLink (linkIn (startMenuFolder(), L"Tarnwick"), exe());
    makeLink (linkIn (folderOf (commonStartupFolder), L"Tarnwick"), exe());
    makeLink (taskbarPin(), join (join (install, L"1.7.3"), std::wstring (product::kBrowserExecutableName)));

    // Only the two names are changed; paths and versions stay as read from the records. Any
    // difference in the result therefore comes from the names.
    FinishingInputs renamed = inputs();
    renamed.companyName = L"Ostry";
    renamed.displayName = L"Kelmar";
    finishInstallation (renamed, true);

    EXPECT_EQ (recorded (RegistryRoot::LocalMachine, product::kUninstallKey, L"DisplayName"), L"Kelmar 1.7.4");
    EXPECT_EQ (recorded (RegistryRoot::LocalMachine, product::kUninstallKey, L"Publisher"), L"Ostry");

    expectProductLink (linkIn (folderOf (desktopFolder), L"Varnholt"), install);
    EXPECT_EQ (namesIn (startMenuFolder()), std::vector<std::wstring> { L"Varnholt" + std::wstring (kShortcutSuffix) });
    expectProductLink (linkIn (startMenuFolder(), L"Varnholt"), install);
    // The first two are links of earlier releases that have to be removed. The last two would
    // exist only if the changed display or company name had been used for a desktop link or a
    // start menu folder.
    for (const std::wstring& gone : { linkIn (folderOf (desktopFolder), L"Tarnwick"), linkIn (folderOf (commonStartupFolder), L"Tarnwick"),
                                      linkIn (folderOf (desktopFolder), L"Kelmar"), join (folderOf (programsFolder), L"Ostry") })
        EXPECT_FALSE (pathExists (gone)) << toUtf8 (gone);
    LinkFields pin;
    ASSERT_TRUE (testsupport::readLink (taskbarPin(), pin));
    EXPECT_EQ (pin.description, L"Varnholt");
    LinkFields autostart; // the desktop's own autostart entry, where the platform has one
    // The path is empty on a platform whose only autostart entry is the Run record; there is then
    // no link to look at.
    if (const std::wstring entry = testsupport::autostartLinkPath(); ! entry.empty())
    {
        ASSERT_TRUE (testsupport::readLink (entry, autostart));
        EXPECT_EQ (autostart.description, L"Varnholt");
    }
}

// The links' folders are the user's own, and a recorded install folder may have been replaced:
// with administrator rights the finishing steps never make, write or delete anything through a
// link planted on their way.
TEST_F (Finishing, NothingOutsideIsChangedThroughAPlantedLink)
{
    // Each value names the one place on the way of the finishing steps that is replaced by a link
    // leading to the outside folder or to a file in it.
    enum class Planted
    {
        StartMenuCompanyLink,
        LegacyStartMenuCompanyLink,
        InstallFolderLink,
        AutostartFolderLink,
        DesktopLinkNameLink
    };
    const struct
    {
        Planted planted;
        const char* what;
    } cases[] = {
        { Planted::StartMenuCompanyLink, "the start menu's company folder a link (a first install)" },
        { Planted::LegacyStartMenuCompanyLink, "the start menu's company folder a link (an older installer's links)" },
        { Planted::InstallFolderLink, "the recorded install folder a link (the last version retired)" },
        { Planted::AutostartFolderLink, "the autostart folder a link" },
        { Planted::DesktopLinkNameLink, "the desktop link's name a link to a file" },
    };
    // Cases whose link the system refused to make, for example for lack of a privilege. They are
    // collected so the remaining cases still run.
    std::vector<std::string> notMade;
    for (const auto& c : cases)
    {
        // Each case starts from an empty state, as records and links from the case before would
        // change which steps the run takes.
        testsupport::clearInstallState();
        testsupport::prepareShellFolders();
        TempDir outside;
        // The start menu folder is company then Tarnwick. With the company folder linked to
        // outside, that path leads to outside/Tarnwick, so this file lies exactly where a deletion
        // or a new link through it would land.
        const std::wstring kept = join (join (outside.path(), L"Tarnwick"), L"keep.txt");
        ASSERT_TRUE (plantFile (kept));
        // The folder name matches the version retired in the install-folder case: "last" is 1.7.2,
        // so deleting it through the link would remove this file.
        ASSERT_TRUE (plantFile (join (join (outside.path(), L"1.7.2"), L"keep.txt")));
        const std::wstring company = join (folderOf (programsFolder), L"Brannock");
        const std::wstring linkedInstall = join (base.path(), L"linked");
        bool made = true;
        switch (c.planted)
        {
            case Planted::StartMenuCompanyLink:
                ensureDirectory (folderOf (programsFolder));
                made = testsupport::makeFolderLink (company, outside.path());
                break;
            case Planted::LegacyStartMenuCompanyLink:
                // The old link is placed in the outside folder first. Seen through the company
                // link, it looks like an earlier installer's start menu entry, which tempts the
                // cleanup to delete the folder around it.
                makeLink (linkIn (join (outside.path(), L"Tarnwick"), L"Tarnwick"), exe());
                ensureDirectory (folderOf (programsFolder));
                made = testsupport::makeFolderLink (company, outside.path());
                break;
            case Planted::InstallFolderLink:
                // The recorded path is the link, while install stays an ordinary folder. The link
                // is thus reached only through the registered path, when the last version is
                // retired.
                seedVersionRecords (L"1.7.3", L"1.7.2", linkedInstall);
                made = testsupport::makeFolderLink (linkedInstall, outside.path());
                break;
            case Planted::AutostartFolderLink:
                made = testsupport::makeFolderLink (join (folderOf (roamingDataFolder), L"autostart"), outside.path());
                break;
            // Here a file link stands where the desktop link is to be written. Writing through it
            // would overwrite the kept file, so the name itself has to be replaced.
            case Planted::DesktopLinkNameLink: made = testsupport::makeFileLink (linkIn (folderOf (desktopFolder), L"Varnholt"), kept); break;
        }
        if (! made)
        {
            notMade.push_back (c.what);
            continue;
        }
        finish();
        // Content and not mere existence, because writing through the file link would leave a file
        // of the same name.
        EXPECT_EQ (testsupport::readFile (kept), "runtime") << c.what;
        EXPECT_TRUE (pathExists (join (join (outside.path(), L"1.7.2"), L"keep.txt"))) << c.what;
        EXPECT_FALSE (pathExists (linkIn (join (outside.path(), L"Tarnwick"), L"Varnholt"))) << c.what;
        // The outside folder's top level must still hold just its two folders, which also catches
        // anything new created there through a link.
        EXPECT_EQ (namesIn (outside.path()), (std::vector<std::wstring> { L"1.7.2", L"Tarnwick" })) << c.what;
        // Refusing to write would keep the outside file intact as well; this demands that the
        // planted link was replaced by the product's own.
        if (c.planted == Planted::DesktopLinkNameLink)
            expectProductLink (linkIn (folderOf (desktopFolder), L"Varnholt"), install);
        // The links themselves go.
        testsupport::removeTree (company);
        testsupport::removeTree (join (folderOf (roamingDataFolder), L"autostart"));
    }
    // Reported last, after all cases have had their turn. A skip does not hide an earlier failure,
    // which gtest still counts.
    if (! notMade.empty())
        GTEST_SKIP() << "the system made no link for " << notMade.size() << " case(s), the first: " << notMade.front() << "; the other cases passed";
}

TEST_F (Finishing, ReinstallingTheSameVersionDropsTheLastRecordAndKeepsTheDesktopLink)
{
    // Both records name the version being installed. Retiring "last" without comparing it would
    // delete the folder just filled, which is why the file planted next must survive.
    seedVersionRecords (L"1.7.4", L"1.7.4", install);
    ASSERT_TRUE (plantFile (join (join (install, L"1.7.4"), L"libcef.dll")));
    // The kept desktop link pointed at an earlier place; it is rewritten for this one.
    makeLink (linkIn (folderOf (desktopFolder), L"Varnholt"), join (join (base.path(), L"earlier"), L"tarnwick" + kExe));

    EXPECT_EQ (chosenDir(), install);
    finish();

    // A version is not recorded as its own predecessor: "current" stays 1.7.4 and "last" is
    // removed under both roots.
    expectVersionRecords (L"1.7.4", L"<missing>");
    EXPECT_TRUE (pathExists (join (join (install, L"1.7.4"), L"libcef.dll"))) << "no folder is deleted";
    expectProductLink (linkIn (folderOf (desktopFolder), L"Varnholt"), install);
}

TEST_F (Finishing, TheDesktopsAutostartEntryFollowsTheOption)
{
    const std::wstring entry = testsupport::autostartLinkPath();
    if (entry.empty())
        GTEST_SKIP() << "the Run record is this platform's only autostart entry";

    // The four combinations of the option and an earlier entry; only with both can it be seen
    // whether an old entry is replaced or removed.
    const struct
    {
        bool option;
        bool earlier; // an entry and a record left by an earlier installation
    } cases[] = { { true, false }, { true, true }, { false, true }, { false, false } };
    const std::wstring oldRecord = L"\"" + join (join (base.path(), L"old"), L"tarnwick" + kExe) + L"\" -auto";
    // Each combination is repeated for install folders with unusual names, since the path has to
    // survive quoting in the record and in the desktop entry alike.
    for (const std::wstring& folder : testsupport::unusualInstallFolders (base.path()))
    {
        for (const auto& c : cases)
        {
            testsupport::clearInstallState();
            // inputs() and exe() read this member, so assigning it moves the whole case to the new
            // folder.
            install = folder;
            ensureDirectory (install);
            if (c.earlier)
            {
                ensureDirectory (removeFileSpec (entry));
                ASSERT_TRUE (testsupport::writeFile (entry, "[Desktop Entry]\nType=Application\nName=Varnholt\nExec=/opt/old/tarnwick -auto\n"));
                regSetString (RegistryRoot::CurrentUser, product::kRunKey, product::kAutostartValue, oldRecord);
            }
            InstallSettings::setAutostart (c.option);
            finish();

            const std::string where = toUtf8 (folder) + (c.option ? " on" : " off") + (c.earlier ? ", earlier entry" : "");
            const std::wstring record = recorded (RegistryRoot::CurrentUser, product::kRunKey, L"Tarnwick");
            // With the option on, the record names this install. With it off, the record is left
            // alone: the old text stays if there was one, and nothing is written if there was
            // none.
            EXPECT_EQ (record, c.option ? L"\"" + exe() + L"\" -auto" : c.earlier ? oldRecord : L"<missing>") << where;
            // Unlike the Run record, the desktop entry follows the option strictly: off removes an
            // earlier entry too.
            EXPECT_EQ (pathExists (entry), c.option) << where;
            if (! c.option)
                continue;

            // It starts what the record starts.
            LinkFields fields;
            ASSERT_TRUE (testsupport::readLink (entry, fields)) << where;
            EXPECT_EQ (fields.target, exe()) << where;
            EXPECT_EQ (fields.arguments, L"-auto") << where;
            // Rebuilds the command line from the entry's parts, quoted as in the record, so the
            // two cannot drift apart.
            EXPECT_EQ (L"\"" + fields.target + L"\" " + fields.arguments, record) << where;
            EXPECT_EQ (fields.description, L"Varnholt") << where;
            EXPECT_EQ (fields.iconPath, testsupport::linkIconOf (exe())) << where;
            EXPECT_EQ (testsupport::linkCheckReport (entry), "") << where;
        }
    }
}

TEST_F (Finishing, RecordedVersionsAreReadPerUserThenMachineWide)
{
    const struct
    {
        // Values to write under each root before reading. Every value is looked up on its own: in
        // the second row "current" comes from the user's key (1.7.4) and "last" from the machine's
        // (1.7.2).
        std::vector<std::pair<std::wstring, std::wstring>> perUser, machine; // name, value
        const wchar_t* last;
        const wchar_t* current;
    } cases[] = {
        { {}, { { L"current", L"1.7.3" }, { L"last", L"1.7.2" } }, L"1.7.2", L"1.7.3" }, // only the machine's key
        { { { L"current", L"1.7.4" } }, { { L"current", L"1.7.3" }, { L"last", L"1.7.2" } }, L"1.7.2", L"1.7.4" },
        { { { L"last", L"1.7.2" } }, {}, L"1.7.2", L"0.0.0" },                         // "current" missing
        { { { L"current", L"1.x.3" }, { L"last", L"1.7" } }, {}, L"0.0.0", L"0.0.0" }, // malformed
    };
    for (const auto& c : cases)
    {
        // Removes the previous row's values, which would otherwise fill in for those a row leaves
        // out on purpose.
        testsupport::clearRegistryRecords();
        for (const auto& [name, value] : c.perUser)
            setVersionValue (true, name, value);
        for (const auto& [name, value] : c.machine)
            setVersionValue (false, name, value);
        // Missing and malformed values both read as 0.0.0. In the last row "1.x.3" has a part that
        // is no number and "1.7" has only two parts.
        const RecordedInstallation recorded = readRecordedInstallation();
        EXPECT_EQ (recorded.lastVersion, c.last);
        EXPECT_EQ (recorded.currentVersion, c.current);
    }

    // A recorded directory is taken as it is, even when it no longer exists.
    const std::wstring gone = join (base.path(), L"gone");
    regSetString (RegistryRoot::LocalMachine, product::kProductKey, L"InstallPath", gone);
    EXPECT_EQ (readRecordedInstallation().installPath, gone);
    EXPECT_EQ (chosenDir(), gone);
}

TEST_F (Finishing, AutostartIsPresetFromTheRunEntry)
{
    // The exact text finish() records, which the second half of the test also expects to find
    // unchanged.
    const std::wstring product = L"\"" + exe() + L"\" -auto";
    std::wstring upper = L"tarnwick" + kExe;
    // Gives the program's name in capitals inside the right folder, so that only the case of the
    // letters can make the search miss.
    std::transform (upper.begin(), upper.end(), upper.begin(), ::towupper);
    const struct
    {
        // The preset is read from the entry when the run is an update or an installation is on
        // record. With neither, the initial value is returned whatever the entry says. In most
        // rows initial and expected differ, so returning the initial value by mistake would show.
        bool update;
        bool recorded; // an earlier installation's "current"
        std::wstring entry;
        bool initial;
        bool expected;
    } cases[] = {
        { false, false, product, false, false }, // first interactive install: the initial value stays
        { false, false, L"", true, true },
        { false, true, product, false, true },
        { false, true, L"", true, false },                                                 // no entry
        { false, true, L"\"" + join (base.path(), L"other" + kExe) + L"\"", true, false }, // another program
        { false, true, L"\"" + join (install, upper) + L"\"", true, false },               // the search is case-sensitive
        { true, false, product, false, true },                                             // update mode always reads it
        { true, false, L"", true, false },
    };
    const std::wstring desktopEntry = testsupport::autostartLinkPath();
    for (const auto& c : cases)
    {
        testsupport::clearInstallState();
        if (c.recorded)
            setVersionValue (false, L"current", L"1.7.3");
        if (! c.entry.empty())
        {
            regSetString (RegistryRoot::CurrentUser, product::kRunKey, product::kAutostartValue, c.entry);
            // The desktop's entry is written with the product's program even in the rows where the
            // record names another, and those rows still expect false: the link alone does not
            // switch the preset on.
            ASSERT_GE (writeAutostartLink (exe(), L"-auto", L"Varnholt", L""), 0);
        }
        EXPECT_EQ (autostartAtStart (c.update, c.initial), c.expected) << c.update << c.recorded << " " << toUtf8 (c.entry);
    }

    // The user turned autostart off on the last install: the record stays as it was, and the
    // desktop's own entry (where there is one) went. An update keeps it off there.
    for (const bool update : { false, true })
    {
        // The first finish() leaves a record and a desktop entry, and the second, with autostart
        // off, removes only the entry. It also puts 1.7.4 on record, so the run with update false
        // reads the entry too.
        testsupport::clearInstallState();
        InstallSettings::setAutostart (true);
        finish();
        InstallSettings::setAutostart (false);
        finish();
        EXPECT_EQ (recorded (RegistryRoot::CurrentUser, product::kRunKey, L"Tarnwick"), product);
        // Where no desktop entry exists, the Run record left behind decides and gives true. Where
        // there is one, its removal means off, even though the record still names the product.
        EXPECT_EQ (autostartAtStart (update, true), desktopEntry.empty()) << "update " << update;
    }
}

TEST_F (Finishing, TheBrowserCacheGoesOnlyAboveTwoHundredMebibytes)
{
    const std::wstring cache = join (userDataPath(), L"qcefcache");
    const struct
    {
        // Sizes in bytes of one file directly in the cache folder and one in a subfolder. The
        // limit is 200 * 1024 * 1024 = 209715200: exactly that much is kept, and one byte more
        // removes the cache. In the split rows 209715000 + 200 meets the limit and 209715000 + 201
        // passes it.
        int64_t first, second;
        bool kept;
    } cases[] = {
        { 209715200, 0, true },
        { 209715201, 0, false },
        { 209715000, 200, true }, // sizes add up across folders
        { 209715000, 201, false },
    };
    for (const auto& c : cases)
    {
        // A row that keeps the cache leaves its files behind, and they would count towards the
        // next row's total.
        shellDeletePath (cache);
        ensureDirectory (join (cache, L"Cache"));
        // Sparse files: the size counts, not the blocks.
        for (const auto& [path, size] :
             { std::make_pair (join (cache, L"data_1"), c.first), std::make_pair (join (join (cache, L"Cache"), L"index"), c.second) })
        {
            TwFile file (path);
            ASSERT_TRUE (file.open (TwFile::kWrite) && file.setLength (size));
        }
        cleanBrowserCache();
        EXPECT_EQ (pathExists (cache), c.kept) << c.first << " + " << c.second;
    }
    shellDeletePath (cache);
}

// Run with TW_TEST_DESKTOP_ACCOUNT=other (Windows: its second run), every test here takes the path
// of an elevation by another account than the desktop's: folders asked with the desktop shell's
// token, records in its user's hive, and each per-user step done as that user. Wine has one
// account, so the records land where they always do; what this shows is that the path works.
TEST_F (Finishing, PerUserStepsRunAsTheDesktopsUserWhenThatIsAnotherAccount)
{
    if (std::getenv ("TW_TEST_DESKTOP_ACCOUNT") == nullptr)
        GTEST_SKIP() << "run with TW_TEST_DESKTOP_ACCOUNT=other";
    ASSERT_EQ (twDesktopAccount(), TwDesktopAccount::Other) << toUtf8 (twDesktopAccountFacts().reason);
    EXPECT_NE (twDesktopAccountDescription().find (L"for the desktop's user"), std::wstring::npos);
    {
        // The thread takes on the other account for the life of this object and must have its own
        // back once the block ends.
        const TwAsDesktopUser asUser;
        EXPECT_TRUE (testsupport::threadActsAsAnotherAccount());
        {
            // Steps may open a scope inside another. Leaving the inner one must not end the outer
            // one's account, which the check after this block shows.
            const TwAsDesktopUser nested;
            EXPECT_TRUE (testsupport::threadActsAsAnotherAccount());
        }
        EXPECT_TRUE (testsupport::threadActsAsAnotherAccount()) << "a nested scope gave back the outer one's account";
    }
    EXPECT_FALSE (testsupport::threadActsAsAnotherAccount());

    finish();
    // The usual results of a first install are expected again, now reached through the other
    // account's folders and records.
    expectVersionRecords (L"1.7.4", L"<missing>");
    EXPECT_EQ (recorded (RegistryRoot::CurrentUser, product::kRunKey, L"Tarnwick"), L"\"" + exe() + L"\" -auto");
    expectProductLink (linkIn (folderOf (desktopFolder), L"Varnholt"), install);
    expectProductLink (linkIn (startMenuFolder(), L"Varnholt"), install);
    EXPECT_FALSE (testsupport::threadActsAsAnotherAccount()) << "a step left the thread as the desktop's user";
}

// Run with TW_TEST_DESKTOP_ACCOUNT=nobody (its own run in both builds): as the system account with
// no desktop, or as root for nobody, the machine's records are written and no user's at all.
TEST_F (Finishing, ARunForNoUserWritesOnlyTheMachinesRecords)
{
    const char* account = std::getenv ("TW_TEST_DESKTOP_ACCOUNT");
    // The null test comes first because a std::string cannot be built from a null pointer.
    if (account == nullptr || std::string (account) != "nobody")
        GTEST_SKIP() << "run with TW_TEST_DESKTOP_ACCOUNT=nobody";
    ASSERT_EQ (twDesktopAccount(), TwDesktopAccount::Nobody);

    finish();
    // The machine's records must be complete even though no user is served; the checks that follow
    // demand that nothing was written for one.
    EXPECT_EQ (recorded (RegistryRoot::LocalMachine, product::kProductKey, L"InstallPath"), install);
    EXPECT_EQ (recorded (RegistryRoot::LocalMachine, product::kVersionKey, L"current"), L"1.7.4");
    EXPECT_EQ (recorded (RegistryRoot::LocalMachine, product::kUninstallKey, L"DisplayVersion"), L"1.7.4");
    // Read where the process's own account keeps them, past the installer's own reading.
    testsupport::RawValue value;
    EXPECT_FALSE (testsupport::readRawValue (RegistryRoot::CurrentUser, product::kVersionKey, L"current", value));
    EXPECT_FALSE (testsupport::readRawValue (RegistryRoot::CurrentUser, product::kRunKey, L"Tarnwick", value));
    std::wstring folder;
    // With no user there are no user folders either: the queries report failure and the local data
    // path is empty, so the per-user steps have no place to write to.
    EXPECT_FALSE (desktopFolder (folder));
    EXPECT_FALSE (programsFolder (folder));
    EXPECT_TRUE (localAppDataPath().empty());
}
