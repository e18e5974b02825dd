#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A folder reached from a base folder through the folders named below it, each opened through the
// one above and none followed if it is a link, junction or other reparse point; held open, so that
// the files named in it are opened, renamed and removed relative to it. The installer writes its
// log into the user's own folders with administrator rights, where a name can be swapped for a
// link at any moment: a call by path would follow it elsewhere.
class TwFolder
{
public:
    // The base as the system names it (links above and at it followed), then each name below it,
    // made when missing. Null if a name is a link or a file, or on any failure.
    static std::unique_ptr<TwFolder> open (const std::wstring& base, const std::vector<std::wstring>& names);

    ~TwFolder();
    TwFolder (const TwFolder&) = delete;
    TwFolder& operator= (const TwFolder&) = delete;

    // The base path joined with the names: for messages.
    const std::wstring& path() const { return path_; }

    // Removes a file, or a link itself.
    bool remove (const std::wstring& name) const;
    // Renames a file (or a link itself), replacing what bears the new name.
    bool rename (const std::wstring& from, const std::wstring& to) const;
    // The size of the plain file bearing the name, read by its name; -1 if there is none (a link
    // is none).
    int64_t sizeOf (const std::wstring& name) const;

    // Opens a plain file of this folder, made if missing and with create: never through a link,
    // and never a file that has another name as well (a hard link planted there would be another
    // file's). Returns the descriptor or handle, or -1.
    intptr_t openFile (const std::wstring& name, bool write, bool create) const;
    static void closeFile (intptr_t file);

private:
    TwFolder (std::wstring path, intptr_t native) : path_ (std::move (path)), native_ (native) {}

    std::wstring path_;
    intptr_t native_;
};
