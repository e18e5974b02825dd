// The sample product carried by the default payload. It plays the installed program as far as
// the installer can see it: while running it holds the product's two named mutexes and owns the
// tray window, and it exits when that window receives message 0x402. It accepts "-auto" (started
// with the user's session) and otherwise does nothing.
#include "twmessageloop.h"
#include "twnamedmutex.h"
#include "twtraywindow.h"

#include <memory>

namespace
{
const wchar_t* const kFirstMutex = L"SornetApp-4B7E21C9-58D0-4F3A-9C6E-2D81A0F5B347_acc";
const wchar_t* const kSecondMutex = L"tarnwick_9a3c5e71-2b8d-4e60-b1f4-7c05d2e8a693";
constexpr uint32_t kExitMessage = 0x402;
} // namespace

int main()
{
    TwMessageLoop loop;

    TwNamedMutex::Status status {};
    const auto first = TwNamedMutex::create (kFirstMutex, status);
    const auto second = TwNamedMutex::create (kSecondMutex, status);
    if (first == nullptr || second == nullptr)
        return 0; // another copy runs

    const auto tray = TwTrayWindow::create (L"SystrayClass", L"TarnwickTray-1234567890", [&loop] (uint32_t message, uint64_t, int64_t) {
        if (message == kExitMessage)
            loop.postTask (std::make_shared<AsyncFunctionTask> ([&loop] { loop.quit (0); }));
    });
    if (tray == nullptr)
        return 1;

    return loop.run();
}
