/*
 * Starts a program or opens a web address through the running desktop shell instead of from this
 * process. It follows a chain of COM objects from the session's shell windows to the shell's
 * automation object, then asks that object to execute the target. If a link of the chain or the
 * final call fails, the result code is logged and false is returned.
 */
#include "desktopuser.h"

#include "comobjects_win.h"
#include "productfacts.h"
#include "twlog.h"

#include <windows.h>

#include <exdisp.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

namespace
{
// The text as the shell's automation takes it (a BSTR), freed when it goes.
class Text
{
public:
    explicit Text (const std::wstring& text) : text_ (SysAllocStringLen (text.data(), static_cast<UINT> (text.size()))) {}
    ~Text() { SysFreeString (text_); }
    Text (const Text&) = delete;
    Text& operator= (const Text&) = delete;
    BSTR get() const { return text_; }

private:
    BSTR text_;
};

// The variant only borrows the string, which the Text still frees. It must not be cleared, and the
// Text has to outlive the call that uses it.
VARIANT textVariant (const Text& text)
{
    VARIANT value;
    VariantInit (&value);
    value.vt = VT_BSTR;
    value.bstrVal = text.get();
    return value;
}

// The desktop shell's own automation object: the shell windows of the session find the desktop,
// its view gives the folder view's automation, whose application is the shell of that process.
HRESULT desktopShell (ComPointer<IShellDispatch2>& shell)
{
    ComPointer<IShellWindows> windows;
    HRESULT result = CoCreateInstance (CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.receive());
    if (FAILED (result))
        return result;

    VARIANT desktop;
    VariantInit (&desktop);
    desktop.vt = VT_I4;
    desktop.lVal = CSIDL_DESKTOP;
    VARIANT empty;
    VariantInit (&empty);
    long window = 0;
    ComPointer<IDispatch> found;
    result = windows->FindWindowSW (&desktop, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, found.address());
    // S_FALSE is a success code, so it is turned into E_FAIL here; passed on as it is, the caller
    // would take it for success and use an empty shell pointer.
    if (result != S_OK) // S_FALSE: no desktop shell runs
        return FAILED (result) ? result : E_FAIL;

    ComPointer<IServiceProvider> services;
    ComPointer<IShellBrowser> browser;
    ComPointer<IShellView> view;
    ComPointer<IDispatch> background;
    ComPointer<IShellFolderViewDual> folderView;
    ComPointer<IDispatch> application;
    // Each step queries the object the step before it delivered. The chain stops at the first
    // failure with its code in result, and the references gathered so far are released on return.
    if (FAILED (result = found->QueryInterface (IID_IServiceProvider, services.receive()))
        || FAILED (result = services->QueryService (SID_STopLevelBrowser, IID_IShellBrowser, browser.receive()))
        || FAILED (result = browser->QueryActiveShellView (view.address()))
        || FAILED (result = view->GetItemObject (SVGIO_BACKGROUND, IID_IDispatch, background.receive()))
        || FAILED (result = background->QueryInterface (IID_IShellFolderViewDual, folderView.receive()))
        || FAILED (result = folderView->get_Application (application.address())))
        return result;
    return application->QueryInterface (IID_IShellDispatch2, shell.receive());
}
} // namespace

bool startAsDesktopUser (const std::wstring& programOrAddress)
{
    // Declared before the shell pointer, so it is destroyed after it: the reference must be
    // released before COM is uninitialised for this thread.
    ComScope com;
    ComPointer<IShellDispatch2> shell;
    HRESULT result = desktopShell (shell);
    if (FAILED (result))
    {
        TWLOG (product::kLogModule) << L"not started, no desktop shell to start it as the user: " << programOrAddress << twLastError
                                    << static_cast<uint32_t> (result);
        return false;
    }

    // A program starts in its own folder; a web address needs none.
    const size_t separator = programOrAddress.find (L"://") == std::wstring::npos ? programOrAddress.rfind (L'\\') : std::wstring::npos;
    const Text file (programOrAddress);
    const Text noArguments (L"");
    // For C:\App\run.exe the last backslash is at index 6, which gives the folder C:\App; an
    // address or a bare file name gives an empty folder.
    const Text folder (separator == std::wstring::npos ? std::wstring() : programOrAddress.substr (0, separator));
    const Text open (L"open");
    VARIANT show;
    VariantInit (&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    // The strings are named locals, so they stay alive until this call has returned.
    result = shell->ShellExecute (file.get(), textVariant (noArguments), textVariant (folder), textVariant (open), show);
    if (FAILED (result))
    {
        TWLOG (product::kLogModule) << L"the desktop shell did not start " << programOrAddress << twLastError << static_cast<uint32_t> (result);
        return false;
    }
    return true;
}
