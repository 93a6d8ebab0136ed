// The libX11 functions the window backend calls itself, beside SDL: reached
// through a table filled when first needed. libX11 is SDL's, already loaded
// with the window; the table is empty when it cannot be reached (another
// video driver, or a library without one of the functions).
#pragma once

#include <SDL_syswm.h>

namespace x11 {

struct Api {
    decltype(&::XEventsQueued) XEventsQueued = nullptr;
    decltype(&::XConnectionNumber) XConnectionNumber = nullptr;
    decltype(&::XFlush) XFlush = nullptr;
    decltype(&::XGetWindowAttributes) XGetWindowAttributes = nullptr;
    decltype(&::XCreateGC) XCreateGC = nullptr;
    decltype(&::XFreeGC) XFreeGC = nullptr;
    decltype(&::XInitImage) XInitImage = nullptr;
    decltype(&::XPutImage) XPutImage = nullptr;
    decltype(&::XFillRectangles) XFillRectangles = nullptr;
    decltype(&::XNextRequest) XNextRequest = nullptr;
    decltype(&::XGrabServer) XGrabServer = nullptr;
    decltype(&::XDisplayString) XDisplayString = nullptr;
    decltype(&::XUngrabServer) XUngrabServer = nullptr;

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
