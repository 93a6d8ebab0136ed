// The seam between the graphics layer and the backend that shows the
// framebuffer and brings the host's input: "sdl" (a real window) or
// "headless" (no window; input from a script on a virtual clock; tests and
// CI). One backend is active at a time. It is chosen when graphics start
// (video::probe, from TARNWICK_VIDEO); before that a null backend answers:
// nothing to show, no input, real time.
#pragma once

#include <cstdint>
#include <string>

#include "graph_errors.h"
#include "host_input.h"

namespace video {

// A failure of the platform: a graphics error code (grOk for none) and the
// reason in plain words. The program decides what to print and how to end.
struct Error {
    int code = grOk;
    std::string reason;
    bool failed() const { return code != grOk; }
};

// One backend, holding its own state. What a backend need not do has a
// default: no screen to close, no input, real time, no title, no pointer.
class Backend {
public:
    virtual ~Backend() = default;
    // Can it start? Nothing is shown yet.
    virtual Error probe() { return {}; }
    // Shows the screen (opens the window) with this title; close takes it away.
    virtual Error open(const std::string& title) = 0;
    virtual void close() {}
    // The backend's side of host::poll, host::pause and host::now_ms.
    virtual bool poll(host::Poll what);
    virtual void pause(unsigned ms);
    virtual std::uint64_t now_ms();
    // A new title for the open screen; the program placed the pointer.
    virtual void set_title(const std::string& title);
    virtual void place_pointer(int x, int y);
    // The backend's side of host::missing_input.
    virtual std::string missing_input() const { return {}; }
};

// Chooses the backend TARNWICK_VIDEO names (sdl when unset) and asks whether
// it can start: 0, or a negative graphics error code with the reason in
// `why`. Called by registerfarbgidriver and again by initgraph, so at every
// start of graphics.
int probe(std::string& why);
// The active backend; the null one until probe has chosen.
Backend& active();
// initgraph: show the screen, titled as window_title::get() says. closegraph: close it.
Error open();
void close();
// Hands the title window_title holds to the active backend when it is not
// the one last handed over (at each input poll and pause).
void show_title();

// Milliseconds of real time since start.
std::uint64_t real_ms();
// A poll that can never bring input: waits a little, so that a program
// polling in a loop does not spin a core; false.
bool idle_poll();

// Back to the null backend (test fixtures).
void reset();

}  // namespace video
