// Start-up time of a window program: starts it, watches the X display for its top-level window
// and prints the milliseconds from the start to the moment a given pixel of the window shows a
// given colour (the first paint of what is drawn there), then ends the program.
//   firstpaint <x> <y> <RRGGBB> <title prefix> <program> [arguments...]
// Exit code 0 when seen, 1 after ten seconds without it, 2 on bad arguments or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
bool titled (Display* display, Window window, const std::string& prefix)
{
    // The raw bytes of WM_NAME, whatever its encoding (an ASCII prefix reads the same in all).
    XTextProperty name {};
    if (XGetWMName (display, window, &name) == 0 || name.value == nullptr)
        return false;
    const bool match = name.nitems >= prefix.size() && std::memcmp (name.value, prefix.data(), prefix.size()) == 0;
    XFree (name.value);
    return match;
}

// Whether one of the program's top-level windows (children of the root, or one level further down
// under a window manager's frame) shows the colour at the point.
bool shows (Display* display, Window parent, const std::string& prefix, int x, int y, unsigned long colour, int depth)
{
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
        return false;
    bool seen = false;
    for (unsigned i = 0; i < count && ! seen; ++i)
    {
        const Window window = children[i];
        XWindowAttributes attributes {};
        if (titled (display, window, prefix))
        {
            if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable && x < attributes.width
                && y < attributes.height)
            {
                if (XImage* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap))
                {
                    seen = (XGetPixel (image, 0, 0) & 0xFFFFFF) == colour;
                    XDestroyImage (image);
                }
            }
        }
        else if (depth == 0)
        {
            seen = shows (display, window, prefix, x, y, colour, 1);
        }
    }
    if (children != nullptr)
        XFree (children);
    return seen;
}

int ignoreErrors (Display*, XErrorEvent*)
{
    return 0; // a window may vanish between the query and the read
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 6)
        return 2;
    const int x = std::atoi (argv[1]);
    const int y = std::atoi (argv[2]);
    const unsigned long colour = std::strtoul (argv[3], nullptr, 16);
    const std::string prefix = argv[4];

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return 2;
    XSetErrorHandler (ignoreErrors);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0)
    {
        execv (argv[5], argv + 5);
        _exit (127);
    }

    int result = 1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds (10))
    {
        if (shows (display, DefaultRootWindow (display), prefix, x, y, colour, 0))
        {
            const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            std::printf ("%.1f\n", ms);
            result = 0;
            break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (250));
    }

    kill (child, SIGTERM);
    waitpid (child, nullptr, 0);
    XCloseDisplay (display);
    return result;
}
