// Waiting for a window's events on its X connection directly, instead of in
// SDL: a poll on the connection's descriptor, the events Xlib has already
// read counted in, then one SDL_PumpEvents takes them in. SDL's own wait
// reads the socket many times per event and wakes itself once more for each
// event it queues; this one wakes once. Without libX11 (x11_api.h), or for
// another video driver, the window waits in SDL.
#pragma once

#include <SDL.h>

struct _XDisplay;

namespace x11_wait {

enum class Woken {
    ready,    // the connection has something, or Xlib holds events, or wake()
    timeout,  // the time ran out, or a signal came
    failed,   // the connection cannot be waited on
};

class Connection {
public:
    // Waits on the connection of SDL's window `win` from now on: false (and
    // nothing attached) when it is no X11 window or libX11 cannot be reached.
    bool attach(SDL_Window* win);
    void detach() { display_ = nullptr; }
    bool attached() const { return display_ != nullptr; }

    // Sends what Xlib holds to the server, then waits up to `ms` (no limit
    // when negative) for something to read on the connection or for wake().
    Woken wait(int ms) const;

    // Ends a wait from another thread (or makes the next one return at once).
    static void wake();

private:
    _XDisplay* display_ = nullptr;
    int fd_ = -1;
};

}  // namespace x11_wait
