#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A folder made new for this process alone, below a folder any program of the user may write to
// (the temporary folder), while this process may run with more rights than the user's other
// programs. Nothing of it can be planted or swapped by them:
// - the folder is created, never reused: a name that exists already (a folder, a file, a link) is
//   reported as taken;
// - no link or junction may lie between the base folder and it;
// - only administrators and the system may write into it (Windows; the user too when the process
//   is not elevated, since then nobody is above the user's programs), or only its owner, mode 0700
//   (Linux; the folder between must be the caller's own and writable by nobody else);
// - while held, it cannot be moved or deleted, nor any folder above it (Windows: an open handle
//   without delete sharing).
class PrivateFolder
{
public:
    enum class Outcome
    {
        Made,
        NameTaken, // the name exists: draw another
        Refused,   // a link, another owner or a swapped folder on the way: not safe to use
        Failed     // the system refused (error code given)
    };

    // Makes base + separator + middle + separator + leaf; middle is made if missing (as an ordinary
    // folder of the caller's). base must exist; it may end with a separator.
    static std::unique_ptr<PrivateFolder> make (const std::wstring& base, const std::wstring& middle, const std::wstring& leaf, Outcome& outcome,
                                                uint32_t& errorCode);

    ~PrivateFolder(); // lets go of the folder; it stays on the disk
    PrivateFolder (const PrivateFolder&) = delete;
    PrivateFolder& operator= (const PrivateFolder&) = delete;

    const std::wstring& path() const { return path_; }

private:
    PrivateFolder (std::wstring path, intptr_t hold) : path_ (std::move (path)), hold_ (hold) {}

    std::wstring path_;
    intptr_t hold_;
};

// The name of the folder between a temporary folder and the private folders made below it: the
// name itself where the temporary folder is the account's own (Windows; a private $TMPDIR); with
// "-" and the account's number where other accounts make names there too (Linux's shared /tmp),
// so that one account's folder never stands in another's way.
std::wstring accountFolderName (const std::wstring& base, const std::wstring& name);

// Fills the bytes from the system's cryptographic random source; false if it failed.
bool secureRandomBytes (void* bytes, size_t count);
