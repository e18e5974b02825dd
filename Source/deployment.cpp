/*
 * Copies a directory tree over another and reports the course of it to the InstallerApp.
 * deploymentJob supplies the two directories; deployFiles lists the whole source before the first
 * copy, then goes file by file. The first file that cannot be copied even after the move aside
 * ends the run, and files already copied stay.
 */
#include "deployment.h"

#include "fileops.h"
#include "installer.h"
#include "installsettings.h"
#include "twpath.h"
#include "twstring.h"

namespace
{
std::wstring asideSuffix()
{
    return L"_" + toDecimalString (tickCount());
}
} // namespace

bool listFiles (const std::wstring& root, const std::wstring& pattern, std::vector<std::wstring>& files)
{
    files.clear();
    std::vector<std::wstring> folders { root };
    while (! folders.empty())
    {
        // A copy, since the callback's push_back may reallocate folders while the name is in use.
        const std::wstring folder = folders.back();
        folders.pop_back();

        const bool listed = listDirectory (folder, pattern, [&] (const std::wstring& name, bool isDirectory) {
            if (name == L"." || name == L"..")
                return;
            const std::wstring path = folder + kTwPathSeparator + name;
            if (isDirectory)
                folders.push_back (path);
            else
                files.push_back (path);
        });
        if (! listed)
            return false;
    }
    return true;
}

void deployFiles (const std::wstring& source, const std::wstring& target)
{
    InstallerApp* const controller = InstallerApp::instance();
    controller->notifyDeploymentStarted();

    std::vector<std::wstring> files;
    if (! listFiles (source, L"*", files))
    {
        controller->notifyDeploymentFailed();
        return;
    }

    // Taken once, so all files moved aside in one run share a suffix.
    const std::wstring suffix = asideSuffix();
    const auto total = static_cast<uint32_t> (files.size());
    if (total == 0)
    {
        // The loop below reports the finish only after a last file, so an empty source must report
        // it here.
        controller->notifyDeploymentFinished();
        return;
    }

    uint32_t done = 0;
    for (const std::wstring& file : files)
    {
        // With source C:\a, the file C:\a\b\c.txt leaves \b\c.txt, so target needs no trailing
        // separator.
        const std::wstring destination = target + file.substr (source.size());
        ensureDirectory (removeFileSpec (destination));

        if (! copyPlainFile (file, destination))
        {
            // The second copy shows whether the move made room.
            movePlainFile (destination, destination + suffix);
            if (! copyPlainFile (file, destination))
            {
                controller->notifyDeploymentFailed();
                return;
            }
        }

        controller->notifyDeploymentProgress (++done, total);
        if (done == total)
            controller->notifyDeploymentFinished();
    }
}

void deploymentJob()
{
    deployFiles (InstallSettings::getExtractDir(), InstallerApp::instance()->getInstallPath());
}
