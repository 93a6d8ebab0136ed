// The libX11 functions the window backend calls itself, beside SDL: reached
// through a table filled when first needed. libX11 is SDL's, already loaded
// with the window; the table is empty when it cannot be reached (another
// video driver, or a library without one of the functions).
#pragma once

#include <SDL_syswm.h>

namespace x11 {

// Each reached as x11::api().Name (with its X: some names without it are
// Xlib's macros).
#define TARNWICK_X11_FUNCTIONS(X)                                                                   \
    X(XEventsQueued) X(XConnectionNumber) X(XFlush) X(XNextRequest) X(XDisplayString)              \
    X(XGetWindowAttributes) X(XCreateGC) X(XFreeGC) X(XInitImage) X(XPutImage) X(XFillRectangles) \
    X(XGrabServer) X(XUngrabServer)

struct Api {
#define TARNWICK_X11_MEMBER(name) decltype(&::name) name = nullptr;
    TARNWICK_X11_FUNCTIONS(TARNWICK_X11_MEMBER)
#undef TARNWICK_X11_MEMBER

    bool loaded() const { return XEventsQueued != nullptr; }
};

// The table; every member null when libX11 cannot be reached.
const Api& api();

// Sends what Xlib holds for `display` to the server. Flushing also reads
// what the socket has (a system call that mostly finds nothing): with
// `only_if_new`, a display that had no request since the last flush made
// here is left alone (requests SDL made in between are sent).
void flush(Display* display, bool only_if_new = false);

// The X display and window of SDL's window `win`; false when it is no X11
// window.
bool window_of(SDL_Window* win, Display** display, Window* window);

}  // namespace x11
