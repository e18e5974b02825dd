/*
 * Makes a window that other processes can find out of a Unix-domain stream socket whose file path
 * is built from class and title. create() binds and listens there, then starts a thread that
 * serves one client at a time and hands its messages to the handler, which therefore runs on that
 * thread. find() and post() are short-lived clients, and both sides build the path with
 * socketAddress(), so equal names meet at the same file. The destructor ends the thread before it
 * gives up the socket.
 */
#include "twtraywindow.h"

#include "twruntimefolder.h"
#include "twstring.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
// One message on the wire: number, then the two parameters, little-endian as the host writes them.
struct WireMessage
{
    uint32_t message;
    // Fills the four bytes that would otherwise be padding before the 8-byte wParam, so a record
    // is 4 + 4 + 8 + 8 = 24 bytes, all of them set by the sender.
    uint32_t reserved;
    uint64_t wParam;
    int64_t lParam;
};

bool socketAddress (const std::wstring& className, const std::wstring& title, sockaddr_un& address)
{
    const std::string path = toUtf8 (twRuntimeFilePath (className + L"-" + title, L".sock"));
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    // A path of exactly the array's size is refused too, because the copy below includes the
    // terminating zero.
    if (path.size() >= sizeof (address.sun_path))
        return false;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Returns a connected descriptor that the caller must close, or -1 if the path does not fit or
// nobody accepts connections there.
int connectTo (const std::wstring& className, const std::wstring& title)
{
    sockaddr_un address {};
    if (! socketAddress (className, title, address))
        return -1;
    const int descriptor = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;
    if (connect (descriptor, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        close (descriptor);
        return -1;
    }
    return descriptor;
}

bool readAll (int descriptor, void* data, size_t size)
{
    auto* bytes = static_cast<char*> (data);
    while (size > 0)
    {
        const ssize_t done = read (descriptor, bytes, size);
        // A stream may deliver a record in parts, hence the loop. Zero means the peer has closed;
        // a record cut short by that is dropped.
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<size_t> (done);
    }
    return true;
}
} // namespace

struct TwTrayWindow::Native
{
    int listener = -1;
    std::string path;
    Handler handler;
    std::thread thread;

    void listen()
    {
        for (;;)
        {
            const int client = accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
            {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return; // the listener was shut down
            }
            WireMessage wire {};
            // A client may send several records over one connection. The next client is accepted
            // only after this one closes.
            while (readAll (client, &wire, sizeof (wire)))
                if (wire.message >= 0x400)
                    handler (wire.message, wire.wParam, wire.lParam);
            close (client);
        }
    }
};

TwTrayWindow::TwTrayWindow (std::unique_ptr<Native> native) : native_ (std::move (native)) {}

TwTrayWindow::~TwTrayWindow()
{
    // Makes the blocked accept4() fail, which ends listen(); closing the descriptor alone would
    // not wake it. The close comes after the join so that the thread cannot accept on a reused
    // descriptor number.
    shutdown (native_->listener, SHUT_RDWR);
    if (native_->thread.joinable())
        native_->thread.join();
    close (native_->listener);
    unlink (native_->path.c_str());
}

std::unique_ptr<TwTrayWindow> TwTrayWindow::create (const std::wstring& className, const std::wstring& title, Handler handler)
{
    sockaddr_un address {};
    if (! socketAddress (className, title, address))
        return nullptr;

    // A socket file left by a process that ended without cleaning up is replaced; a live one is not.
    if (const int existing = connectTo (className, title); existing >= 0)
    {
        close (existing);
        return nullptr;
    }
    // bind() fails while the file name exists, even if no process listens on it.
    unlink (address.sun_path);

    auto native = std::make_unique<Native>();
    native->path = address.sun_path;
    native->handler = std::move (handler);
    native->listener = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (native->listener < 0)
        return nullptr;
    if (bind (native->listener, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (native->listener, 8) != 0)
    {
        close (native->listener);
        return nullptr;
    }
    // The raw pointer stays valid when ownership moves into the window: the Native object itself
    // does not move, and the destructor joins the thread before freeing it.
    native->thread = std::thread ([raw = native.get()] { raw->listen(); });
    return std::unique_ptr<TwTrayWindow> (new TwTrayWindow (std::move (native)));
}

bool TwTrayWindow::find (const std::wstring& className, const std::wstring& title)
{
    const int descriptor = connectTo (className, title);
    if (descriptor < 0)
        return false;
    close (descriptor);
    return true;
}

bool TwTrayWindow::post (const std::wstring& className, const std::wstring& title, uint32_t message, uint64_t wParam, int64_t lParam)
{
    const int descriptor = connectTo (className, title);
    if (descriptor < 0)
        return false;
    // The window exists once it took the connection: like PostMessage's, the send's own result
    // does not change that (a product busy exiting may have stopped reading), so the caller still
    // waits for it to go.
    const WireMessage wire { message, 0, wParam, lParam };
    // Without MSG_NOSIGNAL, a peer that has already closed would raise SIGPIPE, which by default
    // ends this process.
    send (descriptor, &wire, sizeof (wire), MSG_NOSIGNAL);
    close (descriptor);
    return true;
}
