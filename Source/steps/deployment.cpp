#include "deployment.h"

#include "filesystem.h"
#include "installreporter.h"
#include "systeminfo.h"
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
        const std::wstring folder = folders.back();
        folders.pop_back();

        const bool listed = listDirectory (folder, pattern, [&] (const std::wstring& name, bool isDirectory) {
            if (name == L"." || name == L"..")
                return;
            const std::wstring path = joinPath (folder, name);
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

void deployFiles (const std::wstring& source, const std::wstring& target, IInstallReporter& reporter)
{
    reporter.notifyDeploymentStarted();

    std::vector<std::wstring> files;
    if (! listFiles (source, L"*", files))
    {
        reporter.notifyDeploymentFailed();
        return;
    }

    const std::wstring suffix = asideSuffix();
    const auto total = static_cast<uint32_t> (files.size());
    if (total == 0)
    {
        reporter.notifyDeploymentFinished();
        return;
    }

    uint32_t done = 0;
    for (const std::wstring& file : files)
    {
        const std::wstring destination = target + file.substr (source.size());
        ensureDirectory (removeFileSpec (destination));

        if (! copyPlainFile (file, destination))
        {
            movePlainFile (destination, destination + suffix);
            if (! copyPlainFile (file, destination))
            {
                reporter.notifyDeploymentFailed();
                return;
            }
        }

        reporter.notifyDeploymentProgress (++done, total);
        if (done == total)
            reporter.notifyDeploymentFinished();
    }
}

void deploymentJob (const std::wstring& extractDir, IInstallReporter& reporter)
{
    deployFiles (extractDir, reporter.getInstallPath(), reporter);
}
