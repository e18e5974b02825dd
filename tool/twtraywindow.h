#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A hidden top-level window that other processes find by class and title and send private
// messages to (the product's tray window). Windows: a real window, whose messages arrive through
// the creating thread's message loop. Linux: a Unix-domain socket named after class and title in
// the runtime folder; "find" is a successful connect, "post" sends the message number and its two
// parameters, and messages arrive on a listener thread.
class TwTrayWindow
{
public:
    // Called for each private message (number 0x400 and above).
    using Handler = std::function<void (uint32_t message, uint64_t wParam, int64_t lParam)>;

    static std::unique_ptr<TwTrayWindow> create (const std::wstring& className, const std::wstring& title, Handler handler);
    ~TwTrayWindow();

    TwTrayWindow (const TwTrayWindow&) = delete;
    TwTrayWindow& operator= (const TwTrayWindow&) = delete;

    // Whether such a window exists now.
    static bool find (const std::wstring& className, const std::wstring& title);

    // Posts a message to the window if it exists; false only if there is none (whether the window
    // then takes the message is not known, as with PostMessage).
    static bool post (const std::wstring& className, const std::wstring& title, uint32_t message, uint64_t wParam, int64_t lParam);

    struct Native;

private:
    explicit TwTrayWindow (std::unique_ptr<Native>);

    std::unique_ptr<Native> native_;
};
