/*
 * Runs a never-shown, zero-sized window that passes messages to a handler, and finds or posts to
 * such a window by class name and title. create registers the class, makes the window and stores a
 * pointer to Native in it, which trayProcedure reads back. The destructor takes down both window
 * and class.
 */
#include "twtraywindow.h"

#include <windows.h>

struct TwTrayWindow::Native
{
    HWND window = nullptr;
    std::wstring className;
    Handler handler;
};

namespace
{
LRESULT CALLBACK trayProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages below WM_USER (0x0400) never reach the handler. The stored pointer is still null
    // while CreateWindowExW runs, so messages sent then get default handling alone.
    if (message >= WM_USER)
        if (auto* native = reinterpret_cast<TwTrayWindow::Native*> (GetWindowLongPtrW (window, GWLP_USERDATA)))
            native->handler (message, wParam, lParam);
    return DefWindowProcW (window, message, wParam, lParam);
}
} // namespace

TwTrayWindow::TwTrayWindow (std::unique_ptr<Native> native) : native_ (std::move (native)) {}

TwTrayWindow::~TwTrayWindow()
{
    // The window goes first because a class with live windows can't be unregistered.
    DestroyWindow (native_->window);
    UnregisterClassW (native_->className.c_str(), GetModuleHandleW (nullptr));
}

std::unique_ptr<TwTrayWindow> TwTrayWindow::create (const std::wstring& className, const std::wstring& title, Handler handler)
{
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof (windowClass);
    windowClass.lpfnWndProc = trayProcedure;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = className.c_str();
    RegisterClassExW (&windowClass);

    auto native = std::make_unique<Native>();
    native->className = className;
    native->handler = std::move (handler);
    native->window = CreateWindowExW (WS_EX_TOOLWINDOW, className.c_str(), title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      GetModuleHandleW (nullptr), nullptr);
    if (native->window == nullptr)
        return nullptr;

    // This raw pointer survives the move below, since only the unique_ptr moves and the Native
    // stays put.
    SetWindowLongPtrW (native->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (native.get()));
    return std::unique_ptr<TwTrayWindow> (new TwTrayWindow (std::move (native)));
}

bool TwTrayWindow::find (const std::wstring& className, const std::wstring& title)
{
    return FindWindowW (className.c_str(), title.c_str()) != nullptr;
}

bool TwTrayWindow::post (const std::wstring& className, const std::wstring& title, uint32_t message, uint64_t wParam, int64_t lParam)
{
    const HWND window = FindWindowW (className.c_str(), title.c_str());
    if (window == nullptr)
        return false;
    // Posting only queues the message, so true doesn't mean the handler has run.
    PostMessageW (window, message, static_cast<WPARAM> (wParam), static_cast<LPARAM> (lParam));
    return true;
}
