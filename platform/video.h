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

class Backend {
public:
    virtual ~Backend() = default;
    // Can it start? Nothing is shown yet.
    virtual Error probe() = 0;
    // Shows the screen (opens the window) with this title; close takes it away.
    virtual Error open(const std::string& title) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    // The backend's side of host::poll, host::pause and host::now_ms.
    virtual bool poll(host::Poll what) = 0;
    virtual void pause(unsigned ms) = 0;
    virtual std::uint64_t now_ms() = 0;
    // Puts the screen on show now, changed or not (benchmarks).
    virtual void present() = 0;
    // A new title for the open screen; the program placed the pointer.
    virtual void set_title(const std::string& title) = 0;
    virtual void place_pointer(int x, int y) = 0;
};

// Chooses the backend TARNWICK_VIDEO names (sdl when unset) and asks whether
// it can start: 0, or a negative graphics error code with the reason in
// `why`. Called by registerfarbgidriver, that is at every start of graphics.
int probe(std::string& why);
// The active backend; the null one until probe has chosen.
Backend& active();
// initgraph: show the screen, titled as window_title::get() says. closegraph: close it.
Error open();
void close();
bool is_open();

// Milliseconds of real time since start.
std::uint64_t real_ms();
// A poll that can never bring input: waits a little, so that a program
// polling in a loop does not spin a core; false.
bool idle_poll();

// Back to the null backend, no failure handler (test fixtures).
void reset();

}  // namespace video
