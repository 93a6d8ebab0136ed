// Frames sent to an X11 window in the core protocol, the pixels copied into
// the requests, which need no answer. SDL's update of a window's
// framebuffer goes through shared memory and waits for the server to answer
// after every frame (it must, before that memory may be drawn into again):
// one more wake-up for each frame, which a moving pointer makes up to once a
// display refresh; and the first frame pays for every page of a segment of
// the window's size, on both sides. Here a frame is the picture's changed
// parts, scaled into bands of a small buffer, and the black around it.
// Windows of another visual, and other video drivers, stay SDL's.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "framebuffer.h"
#include "scaled_strips.h"

struct _XDisplay;
struct _XGC;

namespace x11_frame {

class Sender {
public:
    Sender() = default;
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { detach(); }

    // Sends frames to SDL's window `win` from now on: false (nothing
    // attached) when it is no X11 window, libX11 cannot be reached, or the
    // window's visual is not 24-bit true or direct colour as 0xRRGGBB.
    bool attach(SDL_Window* win);
    // Before the window goes.
    void detach();
    bool attached() const { return display_ != nullptr; }

    // Sends `parts` of `picture` (the screen as 0xRRGGBB pixels, row-major)
    // at `place` in the window of `width` x `height` pixels, and the black
    // around it when `whole`; then flushes.
    void send(const std::uint32_t* picture, const std::vector<fb::Area>& parts, bool whole, int width, int height,
              const scaled_strips::Place& place);

private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    _XGC* gc_ = nullptr;
    bool local_ = false;  // the server is on this machine
    std::vector<std::uint32_t> band_;
};

}  // namespace x11_frame
