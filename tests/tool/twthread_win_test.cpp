// A worker whose loop cannot make its hidden window fails to start, and stopping it returns at
// once: without the window nothing could ever wake that loop. The window is refused here by a
// window-creation hook, as the system refuses one when the session's resources are exhausted.
#include "twthread.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace
{
LRESULT CALLBACK refuseEveryWindow (int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND)
        return 1;
    return CallNextHookEx (nullptr, code, wParam, lParam);
}
} // namespace

TEST (TwThreadWindows, AWorkerWhoseLoopGetsNoWindowFailsToStartAndStopsAtOnce)
{
    const HHOOK hook = SetWindowsHookExW (WH_CBT, refuseEveryWindow, GetModuleHandleW (nullptr), 0);
    ASSERT_NE (hook, nullptr);
    TwThread worker;
    const bool started = worker.start();
    UnhookWindowsHookEx (hook);

    EXPECT_FALSE (started);
    EXPECT_FALSE (worker.isRunning());
    EXPECT_FALSE (worker.postTask ([] {}));
    worker.stop();

    // The refusal was the hook's: a worker started without it runs.
    TwThread next;
    ASSERT_TRUE (next.start());
    bool ran = false;
    EXPECT_TRUE (next.postTask ([&ran] { ran = true; }));
    next.stop();
    EXPECT_TRUE (ran);
}
