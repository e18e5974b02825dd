// Fuzzes the whole extraction path: the input as the in-memory archive stream, extractArchive,
// and CDiskOutputer writing into a scratch folder whose TEMP and application-data folders are
// scratch folders too. Besides the sanitizers' findings, an input fails if the engine creates,
// opens for writing, renames or deletes anything outside that scratch folder (every such call of
// this process is watched while an input is extracted, and refused), or if its progress reports
// are not the entries 0, 1, 2 ... of the archive in order. The archive's header checksums are
// made to match its header, so that changes to the header reach its parser. Memory for a block
// above kMemoryCeiling is refused, as on a machine short of memory: a few kilobytes that truly
// unpack to gigabytes must not exhaust the fuzzing machine (the SDK's own allocations are held to
// the same ceiling by the sanitizer's max_allocation_size_mb, see scripts/fuzz.sh).
#include "blockbuffer.h"
#include "diskoutputer.h"
#include "entrywriter.h"
#include "extractarchive.h"
#include "filesystem.h"
#include "twpath.h"
#include "twstring.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace
{
constexpr size_t kMemoryCeiling = size_t { 512 } << 20;

std::string box;       // the scratch folder, absolute, without a trailing "/"
bool watching = false; // set while an input is extracted
std::vector<std::string> violations;

// The absolute form of a path given to a file call, with "." and ".." resolved by name.
std::string absoluteForm (int directory, const char* path)
{
    std::string full;
    if (path[0] == '/')
        full = path;
    else
    {
        char base[PATH_MAX] = {};
        if (directory == AT_FDCWD)
        {
            if (getcwd (base, sizeof (base)) == nullptr)
                return {};
        }
        else
        {
            const std::string link = "/proc/self/fd/" + std::to_string (directory);
            if (readlink (link.c_str(), base, sizeof (base) - 1) < 0)
                return {};
        }
        full = std::string (base) + "/" + path;
    }

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= full.size())
    {
        size_t end = full.find ('/', start);
        if (end == std::string::npos)
            end = full.size();
        const std::string part = full.substr (start, end - start);
        if (part == "..")
        {
            if (! parts.empty())
                parts.pop_back();
        }
        else if (! part.empty() && part != ".")
            parts.push_back (part);
        start = end + 1;
    }
    std::string result;
    for (const auto& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

// True if the call may go ahead; a call outside the scratch folder is recorded and refused.
bool allowed (const char* path, int directory = AT_FDCWD)
{
    if (! watching || path == nullptr)
        return true;
    const std::string full = absoluteForm (directory, path);
    if (full.compare (0, box.size() + 1, box + "/") == 0)
        return true;
    violations.push_back (full);
    errno = EACCES;
    return false;
}

// Making a folder that exists changes nothing: folder trees are made level by level from the root.
bool existingFolder (const char* path, int directory = AT_FDCWD)
{
    struct stat info
    {};
    if (! watching || path == nullptr || fstatat (directory, path, &info, 0) != 0 || ! S_ISDIR (info.st_mode))
        return false;
    errno = EEXIST;
    return true;
}

bool writes (int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}

mode_t modeArgument (int flags, va_list arguments)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t> (va_arg (arguments, int)) : 0;
}
} // namespace

// The file calls the engine makes, watched while an input is extracted.
extern "C"
{
int open (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeArgument (flags, arguments);
    va_end (arguments);
    static const auto real = next<int (*) (const char*, int, ...)> ("open");
    return writes (flags) && ! allowed (path) ? -1 : real (path, flags, mode);
}

int open64 (const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeArgument (flags, arguments);
    va_end (arguments);
    static const auto real = next<int (*) (const char*, int, ...)> ("open64");
    return writes (flags) && ! allowed (path) ? -1 : real (path, flags, mode);
}

int openat (int directory, const char* path, int flags, ...)
{
    va_list arguments;
    va_start (arguments, flags);
    const mode_t mode = modeArgument (flags, arguments);
    va_end (arguments);
    if (writes (flags) && ! allowed (path, directory))
        return -1;
    static const auto real = next<int (*) (int, const char*, int, ...)> ("openat");
    return real (directory, path, flags, mode);
}

int creat (const char* path, mode_t mode)
{
    if (! allowed (path))
        return -1;
    static const auto real = next<int (*) (const char*, mode_t)> ("creat");
    return real (path, mode);
}

FILE* fopen (const char* path, const char* mode)
{
    if (std::strpbrk (mode, "wa+") != nullptr && ! allowed (path))
        return nullptr;
    static const auto real = next<FILE* (*) (const char*, const char*)> ("fopen");
    return real (path, mode);
}

int mkdir (const char* path, mode_t mode)
{
    if (existingFolder (path) || ! allowed (path))
        return -1;
    static const auto real = next<int (*) (const char*, mode_t)> ("mkdir");
    return real (path, mode);
}

int mkdirat (int directory, const char* path, mode_t mode)
{
    if (existingFolder (path, directory) || ! allowed (path, directory))
        return -1;
    static const auto real = next<int (*) (int, const char*, mode_t)> ("mkdirat");
    return real (directory, path, mode);
}

int rename (const char* from, const char* to)
{
    if (! allowed (from) || ! allowed (to))
        return -1;
    static const auto real = next<int (*) (const char*, const char*)> ("rename");
    return real (from, to);
}

int renameat (int fromDirectory, const char* from, int toDirectory, const char* to)
{
    if (! allowed (from, fromDirectory) || ! allowed (to, toDirectory))
        return -1;
    static const auto real = next<int (*) (int, const char*, int, const char*)> ("renameat");
    return real (fromDirectory, from, toDirectory, to);
}

int renameat2 (int fromDirectory, const char* from, int toDirectory, const char* to, unsigned int flags)
{
    if (! allowed (from, fromDirectory) || ! allowed (to, toDirectory))
        return -1;
    static const auto real = next<int (*) (int, const char*, int, const char*, unsigned int)> ("renameat2");
    return real (fromDirectory, from, toDirectory, to, flags);
}

int unlink (const char* path)
{
    if (! allowed (path))
        return -1;
    static const auto real = next<int (*) (const char*)> ("unlink");
    return real (path);
}

int unlinkat (int directory, const char* path, int flags)
{
    if (! allowed (path, directory))
        return -1;
    static const auto real = next<int (*) (int, const char*, int)> ("unlinkat");
    return real (directory, path, flags);
}

int rmdir (const char* path)
{
    if (! allowed (path))
        return -1;
    static const auto real = next<int (*) (const char*)> ("rmdir");
    return real (path);
}

int link (const char* from, const char* to)
{
    if (! allowed (to))
        return -1;
    static const auto real = next<int (*) (const char*, const char*)> ("link");
    return real (from, to);
}

int symlink (const char* target, const char* path)
{
    if (! allowed (path))
        return -1;
    static const auto real = next<int (*) (const char*, const char*)> ("symlink");
    return real (target, path);
}

void* mmap (void* address, size_t length, int protection, int flags, int descriptor, off_t offset)
{
    if (watching && (flags & MAP_ANONYMOUS) != 0 && length > kMemoryCeiling)
    {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    static const auto real = next<void* (*) (void*, size_t, int, int, int, off_t)> ("mmap");
    return real (address, length, protection, flags, descriptor, offset);
}

int truncate (const char* path, off_t length)
{
    if (! allowed (path))
        return -1;
    static const auto real = next<int (*) (const char*, off_t)> ("truncate");
    return real (path, length);
}
}

namespace
{
std::string scratchRoot; // holds the box and the folders beside it that must stay untouched

int removeEntry (const char* path, const struct stat*, int, struct FTW*)
{
    return ::remove (path);
}

void emptyFolder (const std::string& folder)
{
    nftw (folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    ::mkdir (folder.c_str(), 0755);
}

void fail (const char* what, const std::string& detail)
{
    std::fprintf (stderr, "extraction_fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Checks the reports: entry 0, 1, 2 ... of the archive's total, each once.
class CheckingOutputer : public CDiskOutputer
{
public:
    using CDiskOutputer::CDiskOutputer;

    void onProgress (uint32_t index, uint32_t total) override
    {
        if (index != next_ || index >= total || (next_ > 0 && total != total_))
            fail ("progress out of order", std::to_string (index) + " of " + std::to_string (total) + ", expected " + std::to_string (next_));
        total_ = total;
        ++next_;
    }

private:
    uint32_t next_ = 0;
    uint32_t total_ = 0;
};

std::string folder (const char* name)
{
    return box + "/" + name;
}

void prepareBox()
{
    for (const char* name : { "target", "appdata", "temp" })
        emptyFolder (folder (name));
}

// The watch must see the engine's own calls, or the harness would pass everything.
void checkTheWatch()
{
    const std::string outside = scratchRoot + "/outside";
    const std::string bytes = "x";
    const size_t size = bytes.size();
    watching = true;
    writeEntryFile (false, reinterpret_cast<const uint8_t*> (bytes.data()), &size, utf8ToWide (outside + ".txt"));
    createDirectoryTree (utf8ToWide (outside + "-folder"));
    BlockBuffer block;
    const bool blockAboveCeiling = block.reserve (kMemoryCeiling + 1);
    watching = false;
    if (blockAboveCeiling)
        fail ("the memory ceiling misses the block buffer", std::to_string (kMemoryCeiling));
    if (violations.size() < 2)
        fail ("the watch misses the engine's file calls", std::to_string (violations.size()) + " of 2 seen");
    violations.clear();
    struct stat info
    {};
    if (stat ((outside + ".txt").c_str(), &info) == 0 || stat ((outside + "-folder").c_str(), &info) == 0)
        fail ("the watch let a write through", outside);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const char* given = std::getenv ("TW_FUZZ_SCRATCH");
    std::string root = given != nullptr && *given != '\0' ? given : "/tmp";
    root += "/extraction_fuzz." + std::to_string (getpid());
    char resolved[PATH_MAX] = {};
    ::mkdir (root.c_str(), 0755);
    if (realpath (root.c_str(), resolved) == nullptr)
        fail ("no scratch folder", root);
    scratchRoot = resolved;
    box = scratchRoot + "/box";
    ::mkdir (box.c_str(), 0755);
    prepareBox();

    setenv ("TMPDIR", folder ("temp").c_str(), 1);
    setenv ("XDG_DATA_HOME", folder ("appdata").c_str(), 1);
    setenv ("HOME", folder ("appdata").c_str(), 1);
    if (chdir (folder ("target").c_str()) != 0)
        fail ("cannot enter", folder ("target"));
    const std::string appData = toUtf8 (localAppDataPath());
    if (appData.compare (0, box.size() + 1, box + "/") != 0)
        fail ("the application-data folder is not in the scratch folder", appData);

    checkTheWatch();
    std::atexit ([] {
        emptyFolder (scratchRoot);
        ::rmdir (scratchRoot.c_str());
    });
    return 0;
}

namespace
{
// Most changes to an archive's header would only meet its checksum. Where the input's start
// header points at a header inside it, both checksums are made to match, so the changes reach the
// header's parser and the entries instead.
void matchHeaderChecksums (std::vector<uint8_t>& archive)
{
    static const uint8_t signature[6] = { '7', 'z', 0xBC, 0xAF, 0x27, 0x1C };
    if (archive.size() < 32 || std::memcmp (archive.data(), signature, sizeof (signature)) != 0)
        return;
    uint64_t offset = 0;
    uint64_t length = 0;
    std::memcpy (&offset, archive.data() + 12, 8);
    std::memcpy (&length, archive.data() + 20, 8);
    if (offset > archive.size() - 32 || length > archive.size() - 32 - offset)
        return;
    const auto store = [&] (size_t at, uint32_t value) { std::memcpy (archive.data() + at, &value, 4); };
    store (28, static_cast<uint32_t> (crc32 (0, archive.data() + 32 + offset, static_cast<uInt> (length))));
    store (8, static_cast<uint32_t> (crc32 (0, archive.data() + 12, 20)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    prepareBox();
    std::vector<uint8_t> archive (data, data + size);
    matchHeaderChecksums (archive);

    CheckingOutputer outputer (utf8ToWide (folder ("target")), nullptr);
    MemorySeekInStream stream (archive.data(), static_cast<uint32_t> (archive.size()));
    watching = true;
    extractArchive (stream, outputer);
    watching = false;

    if (! violations.empty())
        fail ("a file call outside the scratch folder", violations.front());
    return 0;
}
