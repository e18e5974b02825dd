// The Linux tray window's post, with the socket's send made to fail: a window that took the
// connection exists, whatever became of the message, so a caller waiting for the product to exit
// still waits.
#include "twtraywindow.h"

#include "testsupport.h"
#include "twstring.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

namespace
{
std::atomic<bool> failSends { false };
} // namespace

// Every send of this program comes here first.
extern "C" ssize_t send (int descriptor, const void* buffer, size_t length, int flags)
{
    if (failSends)
    {
        errno = EPIPE;
        return -1;
    }
    using Send = ssize_t (*) (int, const void*, size_t, int);
    static const auto real = reinterpret_cast<Send> (dlsym (RTLD_NEXT, "send"));
    return real (descriptor, buffer, length, flags);
}

TEST (TwTrayWindowLinux, APostToAWindowThatDoesNotTakeTheMessageStillFindsTheWindow)
{
    const std::wstring title = L"TwFailingSend-" + toDecimalString (testsupport::processId());
    auto window = TwTrayWindow::create (L"TwTestClass", title, [] (uint32_t, uint64_t, int64_t) {});
    ASSERT_NE (window, nullptr);

    failSends = true;
    const bool posted = TwTrayWindow::post (L"TwTestClass", title, 0x402, 0, 0);
    const bool postedNowhere = TwTrayWindow::post (L"TwTestClass", title + L"-missing", 0x402, 0, 0);
    failSends = false;

    EXPECT_TRUE (posted);
    EXPECT_FALSE (postedNowhere);
}
