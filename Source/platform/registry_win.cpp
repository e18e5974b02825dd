#include "registry.h"

#include "twdesktopaccount.h"

#include <cstring>
#include <optional>
#include <windows.h>

namespace
{
// The root a call works below. The current user's is the desktop user's (twdesktopaccount.h): when
// that is another account than the process's, its hive is opened and used as that user
// (HKEY_CURRENT_USER would name the elevated account's own).
class RootKey
{
public:
    explicit RootKey (RegistryRoot root)
    {
        if (root == RegistryRoot::LocalMachine)
        {
            key_ = HKEY_LOCAL_MACHINE;
            return;
        }
        // No user's records at all for a run as the system account with no desktop.
        if (twDesktopAccount() == TwDesktopAccount::Nobody)
            return;
        if (twDesktopAccount() != TwDesktopAccount::Other)
        {
            key_ = HKEY_CURRENT_USER;
            return;
        }
        asUser_.emplace();
        if (RegOpenCurrentUser (MAXIMUM_ALLOWED, &opened_) == ERROR_SUCCESS)
            key_ = opened_;
    }
    ~RootKey()
    {
        if (opened_ != nullptr)
            RegCloseKey (opened_);
    }
    RootKey (const RootKey&) = delete;
    RootKey& operator= (const RootKey&) = delete;

    // Null if the desktop user's hive could not be opened.
    HKEY get() const { return key_; }

private:
    std::optional<TwAsDesktopUser> asUser_;
    HKEY opened_ = nullptr;
    HKEY key_ = nullptr;
};

// Every record lives in the 32-bit view (below WOW6432Node on 64-bit Windows), where the
// installer's earlier 32-bit releases left them and where the product reads them.
constexpr REGSAM kView = KEY_WOW64_32KEY;

// An open key, closed when it goes.
class RegistryKey
{
public:
    RegistryKey() = default;
    ~RegistryKey()
    {
        if (key_ != nullptr)
            RegCloseKey (key_);
    }

    RegistryKey (const RegistryKey&) = delete;
    RegistryKey& operator= (const RegistryKey&) = delete;

    HKEY get() const { return key_; }
    // Where an opening call puts the key; only on an unopened owner.
    HKEY* receive() { return &key_; }

private:
    HKEY key_ = nullptr;
};
} // namespace

namespace
{
bool setValue (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, DWORD type, const void* data, DWORD bytes)
{
    RegistryKey key;
    const RootKey top (root);
    if (top.get() == nullptr
        || RegCreateKeyExW (top.get(), subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | kView, nullptr, key.receive(), nullptr)
               != ERROR_SUCCESS)
        return false;
    return RegSetValueExW (key.get(), valueName.c_str(), 0, type, static_cast<const BYTE*> (data), bytes) == ERROR_SUCCESS;
}
} // namespace

bool regSetString (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, const std::wstring& text)
{
    return setValue (root, subKey, valueName, REG_SZ, text.c_str(), static_cast<DWORD> ((text.size() + 1) * sizeof (wchar_t)));
}

bool regSetNumber (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, uint32_t number)
{
    const DWORD value = number;
    return setValue (root, subKey, valueName, REG_DWORD, &value, sizeof value);
}

bool regQueryString (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName, std::wstring& result)
{
    RegistryKey key;
    const RootKey top (root);
    if (top.get() == nullptr || RegOpenKeyExW (top.get(), subKey.c_str(), 0, KEY_QUERY_VALUE | kView, key.receive()) != ERROR_SUCCESS)
        return false;

    // One zero unit more than the system may fill: a string stored without its terminator still
    // ends inside the buffer.
    wchar_t buffer[kRegistryQueryBufferBytes / sizeof (wchar_t) + 1] = {};
    DWORD type = REG_NONE;
    DWORD size = kRegistryQueryBufferBytes;
    if (RegQueryValueExW (key.get(), valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*> (buffer), &size) != ERROR_SUCCESS)
        return false; // missing, unreadable, or longer than the buffer (ERROR_MORE_DATA)

    if (type == REG_SZ)
    {
        result.assign (buffer);
    }
    else if (type == REG_DWORD)
    {
        DWORD number = 0;
        std::memcpy (&number, buffer, sizeof (number));
        result = std::to_wstring (number);
    }
    return true;
}

bool regDeleteValue (RegistryRoot root, const std::wstring& subKey, const std::wstring& valueName)
{
    RegistryKey key;
    const RootKey top (root);
    if (top.get() == nullptr || RegOpenKeyExW (top.get(), subKey.c_str(), 0, KEY_SET_VALUE | kView, key.receive()) != ERROR_SUCCESS)
        return false;
    return RegDeleteValueW (key.get(), valueName.c_str()) == ERROR_SUCCESS;
}
