// game_window TITLE SECONDS: prints the id of the game's window on the X
// server of $DISPLAY, once there is one to type into; exits 1 when none
// comes within SECONDS.
//
// An engine opens a window and replaces it with a new one as its renderer
// starts, so the first window named after it may be gone a moment later,
// with the keys sent to it. The one it keeps is the one it draws in: the
// window wanted is a visible one whose name holds TITLE and that shows
// something other than black (the topmost, if more do).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// A window may go away between the questions asked about it.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

bool shows_something(Display* d, Window w, const XWindowAttributes& a) {
    XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                            ZPixmap);
    if (img == nullptr) return false;
    bool lit = false;
    for (int y = 0; y < a.height && !lit; ++y)
        for (int x = 0; x < a.width && !lit; ++x) lit = (XGetPixel(img, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(img);
    return lit;
}

Window drawn_window(Display* d, const char* title) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count; ++i) {  // bottom to top
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, children[i], &a) == 0 || a.map_state != IsViewable) continue;
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) == 0 || name == nullptr) continue;
        const bool named = std::strstr(name, title) != nullptr;
        XFree(name);
        if (named && shows_something(d, children[i], a)) found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: game_window TITLE SECONDS\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "game_window: no X server\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    Window found = 0;
    while ((found = drawn_window(d, argv[1])) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XCloseDisplay(d);
    if (found == 0) return 1;
    std::printf("%lu\n", static_cast<unsigned long>(found));
    return std::fflush(stdout) == 0 ? 0 : 1;
}
