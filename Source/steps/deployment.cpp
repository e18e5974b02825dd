#include "deployment.h"

#include "deploymenttransaction.h"
#include "filesystem.h"
#include "installreporter.h"
#include "twpath.h"

bool listFiles (const std::wstring& root, const std::wstring& pattern, std::vector<std::wstring>& files)
{
    files.clear();
    std::vector<std::wstring> folders { root };
    while (! folders.empty())
    {
        const std::wstring folder = folders.back();
        folders.pop_back();

        const bool listed = listDirectory (folder, pattern, [&] (const std::wstring& name, bool isDirectory) {
            // Following these two entries would make the walk revisit the folder or climb out of
            // root.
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

    // Whatever an earlier run left half done is undone first; an install over changes that could
    // not be undone would leave them to be undone over this one later.
    std::vector<std::wstring> files;
    if (! recoverInstallFolder (target) || ! listFiles (source, L"*", files))
    {
        reporter.notifyDeploymentFailed();
        return;
    }

    const auto total = static_cast<uint32_t> (files.size());
    if (total == 0)
    {
        reporter.notifyDeploymentFinished();
        return;
    }

    std::vector<std::wstring> relative;
    relative.reserve (files.size());
    // Cutting off just the length of source keeps the leading separator that the journal's paths
    // need: with source "/tmp/x", "/tmp/x/bin/a" becomes "/bin/a".
    for (const std::wstring& file : files)
        relative.push_back (file.substr (source.size()));

    DeploymentTransaction transaction (target);
    if (! transaction.begin (relative))
    {
        reporter.notifyDeploymentFailed();
        return;
    }
    const auto undone = [&] {
        transaction.rollBack();
        reporter.notifyDeploymentFailed();
    };

    for (uint32_t done = 0; done < total; ++done)
    {
        if (! transaction.stage (files[done], relative[done]))
            return undone();
        reporter.notifyDeploymentProgress (done + 1, total);
    }
    // commit runs only after placeAll has succeeded, so the journal is not marked while a file is
    // still unplaced.
    if (! transaction.placeAll() || ! transaction.commit())
        return undone();
    reporter.notifyDeploymentFinished();
}

void deploymentJob (const std::wstring& extractDir, const std::wstring& installDir, IInstallReporter& reporter)
{
    deployFiles (extractDir, installDir, reporter);
}
