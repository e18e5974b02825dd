#include "records.h"

#include "productfacts.h"
#include "registryrecords.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace testsupport
{
namespace
{
HKEY rootKey (RegistryRoot root)
{
    return root == RegistryRoot::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// Deletes a key with everything below it in one registry view.
void deleteTree (HKEY root, const std::wstring& key, REGSAM view)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW (root, key.c_str(), 0, KEY_ALL_ACCESS | view, &opened) != ERROR_SUCCESS)
        return;
    // With no subkey named, this empties the opened key but leaves the key itself. RegDeleteKeyExW
    // below removes it, and is given the view again because it starts from the root.
    RegDeleteTreeW (opened, nullptr);
    RegCloseKey (opened);
    RegDeleteKeyExW (root, key.c_str(), view, 0);
}

// An open key of the records' view, closed when it goes.
struct ViewKey
{
    HKEY key = nullptr;
    ~ViewKey()
    {
        if (key != nullptr)
            RegCloseKey (key);
    }
};
} // namespace

void clearRegistryRecords()
{
    // Both views: the records' own, and the other one, where nothing may ever appear.
    for (const REGSAM view : { KEY_WOW64_32KEY, KEY_WOW64_64KEY })
    {
        deleteTree (HKEY_CURRENT_USER, L"Software\\Brannock", view);
        deleteTree (HKEY_LOCAL_MACHINE, L"Software\\Brannock", view);
        deleteTree (HKEY_LOCAL_MACHINE, product::kUninstallKey, view);
    }
    // Removes one value and leaves the key with its other values.
    RegDeleteKeyValueW (HKEY_CURRENT_USER, product::kRunKey, product::kAutostartValue);
}

void prepareShellFolders() {}

std::vector<std::wstring> unusualInstallFolders (const std::wstring& base)
{
    return { base + L"\\Brannock\\Tarnwick", base + L"\\My Games\\Tarnwick (x86)" };
}

// Gives UTF-16 with the low byte first: "d" becomes 64 00, and U+5B89 becomes 89 5B. The closing
// zero takes two bytes and is added only on request.
std::string storedStringBytes (const std::wstring& text, bool withZero)
{
    std::string bytes;
    for (const wchar_t c : text)
        bytes += { static_cast<char> (c & 0xFF), static_cast<char> ((c >> 8) & 0xFF) };
    if (withZero)
        bytes += std::string (2, '\0');
    return bytes;
}

std::string bufferFillingStringBytes()
{
    // Half as many characters as the buffer has bytes, at two bytes each, fill it to the last byte
    // and leave no room for a zero.
    return storedStringBytes (std::wstring (kRegistryQueryBufferBytes / 2, L'd'), false);
}

bool writeRawValue (RegistryRoot root, const std::wstring& key, const std::wstring& name, uint32_t type, const std::string& bytes)
{
    ViewKey opened;
    return RegCreateKeyExW (rootKey (root), key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &opened.key, nullptr)
               == ERROR_SUCCESS
           && RegSetValueExW (opened.key, name.c_str(), 0, type, reinterpret_cast<const BYTE*> (bytes.data()), static_cast<DWORD> (bytes.size()))
                  == ERROR_SUCCESS;
}

bool readRawValue (RegistryRoot root, const std::wstring& key, const std::wstring& name, RawValue& value)
{
    ViewKey opened;
    if (RegOpenKeyExW (rootKey (root), key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened.key) != ERROR_SUCCESS)
        return false;
    // The raw data: RegGetValueW would add a missing zero to a string.
    DWORD type = 0;
    DWORD size = 0;
    // The first call asks only for the size, the second fetches the data into a string of that
    // size. The caller's value is changed only after both have succeeded.
    if (RegQueryValueExW (opened.key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    std::string bytes (size, '\0');
    if (RegQueryValueExW (opened.key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*> (bytes.data()), &size) != ERROR_SUCCESS)
        return false;
    bytes.resize (size);
    value.type = type;
    value.bytes = bytes;
    if (type == REG_SZ)
    {
        std::wstring text;
        // Joins two bytes at a time, low byte first. An odd byte at the end belongs to no
        // character and is left out of the text, but stays in the bytes.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back (static_cast<wchar_t> (static_cast<unsigned char> (bytes[i]) | (static_cast<unsigned char> (bytes[i + 1]) << 8)));
        value.text = text.substr (0, text.find (L'\0'));
    }
    return true;
}

bool readLink (const std::wstring& linkPath, LinkFields& fields)
{
    CoInitialize (nullptr);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    bool read = SUCCEEDED (CoCreateInstance (CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**> (&link)))
                && SUCCEEDED (link->QueryInterface (IID_IPersistFile, reinterpret_cast<void**> (&file)))
                && SUCCEEDED (file->Load (linkPath.c_str(), STGM_READ));
    if (read)
    {
        wchar_t text[1024] = {};
        int icon = -1;
        // Compared with S_OK because GetPath reports a link without a path as S_FALSE, which
        // SUCCEEDED would accept. The raw form keeps environment variables in the path unexpanded.
        read = link->GetPath (text, 1024, nullptr, SLGP_RAWPATH) == S_OK;
        fields.target = text;
        // Emptied before each call, so that a call that fails does not leave the previous field's
        // text to be copied.
        text[0] = 0;
        link->GetArguments (text, 1024);
        fields.arguments = text;
        text[0] = 0;
        link->GetDescription (text, 1024);
        fields.description = text;
        text[0] = 0;
        link->GetWorkingDirectory (text, 1024);
        fields.workingDirectory = text;
        text[0] = 0;
        link->GetIconLocation (text, 1024, &icon);
        fields.iconPath = text;
        // The icon must be the first in its file. The index starts at -1, so a failed
        // GetIconLocation is refused as well.
        read = read && icon == 0;
    }
    // The interfaces must be released before CoUninitialize, which may unload the code behind
    // them.
    if (file != nullptr)
        file->Release();
    if (link != nullptr)
        link->Release();
    CoUninitialize();
    return read;
}

void clearDesktopIntegration() {}

std::string linkCheckReport (const std::wstring&)
{
    return {};
}

std::wstring linkIconOf (const std::wstring& executable)
{
    // A shortcut takes its icon from the program file itself.
    return executable;
}

std::vector<int> installedIconSizes()
{
    return {};
}

std::vector<int> productIconSizes()
{
    return {};
}

std::wstring autostartLinkPath()
{
    return {};
}
} // namespace testsupport
