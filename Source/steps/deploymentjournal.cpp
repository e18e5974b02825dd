#include "deploymentjournal.h"

#include "entrynames.h"
#include "folderhandle.h"
#include "productfacts.h"
#include "twpath.h"
#include "twstring.h"

#include <algorithm>
#include <cctype>

namespace
{
constexpr const char* kHeader = "tarnwick deployment journal 1";
constexpr const char* kReady = "ready";
constexpr const char* kCommitted = "commit";

// One record per line, fields split by a tab: the few characters that would break a line or a
// field (file names may hold them on Linux) are written as %XX.
std::string escaped (const std::wstring& path)
{
    // The percent sign is escaped too, so that decoding is exact: "a%b" is written as "a%25b", and
    // a tab as "%09".
    std::string out;
    for (const char c : toUtf8 (path))
    {
        if (c == '%' || c == '\n' || c == '\r' || c == '\t')
        {
            static const char* const kHex = "0123456789ABCDEF";
            out += '%';
            out += kHex[(static_cast<unsigned char> (c) >> 4) & 0xF];
            out += kHex[static_cast<unsigned char> (c) & 0xF];
        }
        else
        {
            out += c;
        }
    }
    return out;
}

bool unescaped (const std::string& text, std::wstring& path)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            bytes += text[i];
            continue;
        }
        if (i + 2 >= text.size() || ! std::isxdigit (static_cast<unsigned char> (text[i + 1]))
            || ! std::isxdigit (static_cast<unsigned char> (text[i + 2])))
            return false;
        bytes += static_cast<char> (std::stoi (text.substr (i + 1, 2), nullptr, 16));
        i += 2;
    }
    path = utf8ToWide (bytes);
    return true;
}

// A journal is read from a folder that is not always the installer's alone: every path must stay
// below the install folder, each element a name the folder handles take, so that no journal can
// make the installer rename or delete anything outside it.
bool staysInside (const std::wstring& relative)
{
    if (relative.empty())
        return true;
    return relative[0] == kTwPathSeparator && relative.find (L'\0') == std::wstring::npos
           && staysInsideFolder (relative.substr (1), FolderHandle::isSingleName);
}

bool isSuffix (const std::wstring& suffix)
{
    // Index of the first digit, past "_" or "_-", as a tick count may be negative. The longest
    // 32-bit value, "_-2147483648", has exactly 12 characters.
    size_t digits = suffix.size() > 1 && suffix[1] == L'-' ? 2 : 1;
    if (suffix.size() <= digits || suffix[0] != L'_' || suffix.size() > 12)
        return false;
    for (; digits < suffix.size(); ++digits)
        if (suffix[digits] < L'0' || suffix[digits] > L'9')
            return false;
    return true;
}
} // namespace

std::wstring journalName (const std::wstring& suffix)
{
    return std::wstring (product::kDeploymentJournalPrefix) + suffix + product::kDeploymentJournalExtension;
}

bool isJournalName (const std::wstring& name)
{
    const std::wstring prefix = product::kDeploymentJournalPrefix;
    const std::wstring extension = product::kDeploymentJournalExtension;
    // The length test comes first: it demands something between prefix and extension, and keeps
    // the subtraction below from wrapping around on a short name.
    return name.size() > prefix.size() + extension.size() && name.compare (0, prefix.size(), prefix) == 0
           && name.compare (name.size() - extension.size(), extension.size(), extension) == 0;
}

std::vector<std::wstring> findJournals (const FolderHandle& installFolder)
{
    std::vector<std::wstring> journals;
    installFolder.list ([&] (const std::wstring& name, FolderHandle::Kind kind) {
        if (kind == FolderHandle::Kind::File && isJournalName (name))
            journals.push_back (name);
    });
    // The order is by text, not by tick count: with equal prefixes, "_10" comes before "_9".
    std::sort (journals.begin(), journals.end());
    return journals;
}

std::unique_ptr<FolderHandle::HeldFile> writeJournal (const FolderHandle& installFolder, const std::wstring& name, const DeploymentPlan& plan)
{
    std::string text = std::string (kHeader) + "\nsuffix\t" + escaped (plan.suffix) + "\n";
    for (const std::wstring& folder : plan.folders)
        text += "folder\t" + escaped (folder) + "\n";
    for (const std::wstring& file : plan.replaced)
        text += "replace\t" + escaped (file) + "\n";
    for (const std::wstring& file : plan.created)
        text += "create\t" + escaped (file) + "\n";
    // Must stay the last line written: without it the reader takes the plan as cut off and reports
    // Torn.
    text += std::string (kReady) + "\n";
    return installFolder.createHeld (name, text);
}

bool markJournalCommitted (const FolderHandle::HeldFile& journal)
{
    // The line end is part of the mark: a "commit" cut off before it is ignored by readJournal,
    // and the run still counts as Open.
    return journal.appendDurably (std::string (kCommitted) + "\n");
}

JournalState readJournal (const FolderHandle::HeldFile& journal, DeploymentPlan& plan)
{
    plan = {};
    std::string text;
    if (! journal.read (text))
        return JournalState::Unusable;

    bool ready = false;
    bool committed = false;
    size_t start = 0;
    for (size_t line = 0; start < text.size(); ++line)
    {
        const size_t end = text.find ('\n', start);
        if (end == std::string::npos)
            break; // a last line without its end was being written when the run stopped
        const std::string record = text.substr (start, end - start);
        start = end + 1;

        if (line == 0)
        {
            if (record != kHeader)
                return JournalState::Unusable;
            continue;
        }
        if (record == kReady)
        {
            ready = true;
            continue;
        }
        if (record == kCommitted && ready)
        {
            committed = true;
            continue;
        }
        const size_t tab = record.find ('\t');
        std::wstring value;
        if (tab == std::string::npos || ready || ! unescaped (record.substr (tab + 1), value))
            return JournalState::Unusable;
        const std::string kind = record.substr (0, tab);
        if (kind == "suffix" && isSuffix (value))
            plan.suffix = value;
        else if (kind == "folder" && staysInside (value))
            plan.folders.push_back (value);
        else if ((kind == "replace" || kind == "create") && ! value.empty() && staysInside (value))
            (kind == "replace" ? plan.replaced : plan.created).push_back (value);
        else
            return JournalState::Unusable;
    }
    if (text.compare (0, std::string (kHeader).size(), kHeader) != 0)
        return text.size() < std::string (kHeader).size() + 1 && std::string (kHeader).compare (0, text.size(), text) == 0 ? JournalState::Torn
                                                                                                                           : JournalState::Unusable;
    if (! ready)
        return JournalState::Torn;
    if (plan.suffix.empty())
        return JournalState::Unusable;
    return committed ? JournalState::Committed : JournalState::Open;
}
