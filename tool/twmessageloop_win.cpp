/*
 * Ties a message loop to the thread that constructs it, through a thread-local slot and a hidden
 * message-only window. WM_TW_RUN_TASKS runs the pending tasks in that window's procedure, while
 * the mere arrival of WM_TW_WAKE ends _waitForInput(). pumpMessages() empties the queue and turns
 * WM_QUIT into running_ and exitCode_. Construct, pump and destroy on one thread, since window,
 * queue and slot are all per thread.
 */
#include "twmessageloop.h"

#include <windows.h>

static_assert (WM_TW_WAKE == WM_APP + 1 && WM_TW_RUN_TASKS == WM_APP + 2);

namespace
{
// The thread-local slot mapping each thread to its loop, allocated at process start-up.
struct CurrentLoopSlot
{
    CurrentLoopSlot() : index (TlsAlloc()) {}
    ~CurrentLoopSlot() { TlsFree (index); }
    const DWORD index;
};

CurrentLoopSlot currentLoopSlot;
} // namespace

struct TwMessageLoop::Native
{
    HWND window = nullptr;
};

// The hidden window's procedure: runs the pending tasks on WM_TW_RUN_TASKS; every message then
// goes on to the default procedure.
struct TwMessageLoopWindow
{
    static LRESULT CALLBACK procedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Handled here and not in pumpMessages(), so that tasks also run while another loop, such
        // as a modal dialog's, dispatches this thread's messages.
        if (message == WM_TW_RUN_TASKS)
            if (auto* loop = reinterpret_cast<TwMessageLoop*> (GetWindowLongPtrW (window, GWLP_USERDATA)))
                loop->runPendingTasks();

        return DefWindowProcW (window, message, wParam, lParam);
    }
};

TwMessageLoop::TwMessageLoop() : native_ (std::make_unique<Native>())
{
    // Without a slot no window is made either, and isReady() stays false.
    if (currentLoopSlot.index == TLS_OUT_OF_INDEXES || ! TlsSetValue (currentLoopSlot.index, this))
        return;

    native_->window = CreateWindowExW (0, L"STATIC", L"TwVxMsgLoopWindow", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW (nullptr),
                                       nullptr);
    if (native_->window != nullptr)
    {
        // The pointer goes in before the procedure, which thus finds its loop from the first
        // message on.
        SetWindowLongPtrW (native_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR> (this));
        SetWindowLongPtrW (native_->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR> (&TwMessageLoopWindow::procedure));
    }
}

TwMessageLoop::~TwMessageLoop()
{
    if (native_->window != nullptr)
        DestroyWindow (native_->window);
    // A later loop on the same thread takes over the slot; its entry must survive the end of this
    // one.
    if (currentLoopSlot.index != TLS_OUT_OF_INDEXES && TlsGetValue (currentLoopSlot.index) == this)
        TlsSetValue (currentLoopSlot.index, nullptr);
}

bool TwMessageLoop::isReady() const
{
    return native_->window != nullptr;
}

TwMessageLoop* TwMessageLoop::current()
{
    if (currentLoopSlot.index == TLS_OUT_OF_INDEXES)
        return nullptr;
    return static_cast<TwMessageLoop*> (TlsGetValue (currentLoopSlot.index));
}

void TwMessageLoop::pumpMessages()
{
    MSG message {};
    while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
    {
        if (message.message == WM_QUIT)
        {
            running_ = false;
            exitCode_ = static_cast<int32_t> (message.wParam);
            _postToWindow (WM_TW_WAKE);
            // PeekMessageW took the quit out of the queue, so it is posted anew for an outer loop
            // of the thread; the return keeps this loop from reading it again without end.
            PostQuitMessage (exitCode_);
            return;
        }
        TranslateMessage (&message);
        DispatchMessageW (&message);
    }
}

void TwMessageLoop::_waitForInput()
{
    // MWMO_INPUTAVAILABLE also ends the wait for input that an earlier peek saw but left in the
    // queue.
    MsgWaitForMultipleObjectsEx (0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void TwMessageLoop::_postToWindow (uint32_t message)
{
    PostMessageW (native_->window, message, 0, 0);
}

void twPostQuitMessage (int32_t exitCode)
{
    PostQuitMessage (exitCode);
}
