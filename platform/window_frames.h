// What a window shows of the screen, and what a frame must send and when:
// the bookkeeping of a window backend, apart from the window system. Time
// is passed in (microseconds of a steady clock), so the pacing rules hold
// the same for any backend and for tests.
#pragma once

#include <cstdint>
#include <vector>

#include "framebuffer.h"

namespace window_frames {

// The screen as a frame would show it: the framebuffer, its version and
// the pointer drawn over it.
struct Screen {
    const fb::Pixels* pixels = nullptr;
    std::uint64_t version = 0;
    bool pointer = false;
    int x = 0, y = 0;

    // The framebuffer and the mouse driver's pointer as they are now.
    static Screen now();
};

// What the next frame sends: all of the screen (and the black around it),
// or the parts that changed.
struct Frame {
    bool whole = false;
    std::vector<fb::Area> parts;
};

class Shown {
public:
    // One display refresh, the least time between two frames.
    void set_refresh_us(std::int64_t us) { frame_us_ = us; }
    // The window was exposed, resized or restored: the next frame sends all
    // of the screen, at once.
    void expose() { force_ = true; }

    // True when `s` differs from what the window shows. Drawing that put
    // back the same pixels (a mark drawn again) is no change, and is taken
    // as shown.
    bool changed(const Screen& s);
    // Microseconds from `now_us` until a changed screen may be shown; -1
    // when nothing changed.
    std::int64_t until_frame(const Screen& s, std::int64_t now_us);
    // Microseconds a wait for events may sleep before the changed screen is
    // due; -1 when nothing changed. What was drawn is due at the next
    // display refresh. A pointer that only moved is shown at the first
    // wake-up after it (the next move brings one) and at the latest one
    // refresh later, so a moving pointer costs no wake-ups of its own.
    std::int64_t until_wake(const Screen& s, std::int64_t now_us);

    // The parts of `s` that differ from what the window shows, at most
    // three: what was drawn, where the pointer was and where it is. Parts
    // that overlap are joined.
    std::vector<fb::Area> news(const Screen& s);
    // Takes what was drawn into what the window shows: all of the
    // framebuffer, or the rows news() found drawn.
    void take_drawing(const Screen& s, bool whole);
    // Takes `s`, pointer included, as what the window shows from now on, and
    // says what the frame must send of it.
    Frame take(const Screen& s);
    // The frame was handed to the display at `now_us`: the next one is due a
    // refresh later.
    void sent(std::int64_t now_us) { last_frame_us_ = now_us; }

    // What the window shows: the framebuffer as it was, and the pointer.
    const fb::Pixels& pixels() const { return pixels_; }
    bool pointer() const { return pointer_; }
    int x() const { return x_; }
    int y() const { return y_; }

private:
    bool pointer_moved(const Screen& s) const;
    bool drawn_since(const Screen& s) const;

    fb::Pixels pixels_{};
    std::uint64_t version_ = 0;
    bool pointer_ = false;
    int x_ = -1, y_ = -1;
    fb::Area drawn_;     // what news() found drawn since
    bool force_ = true;  // new, exposed or resized: show all of it again
    std::int64_t last_frame_us_ = 0;
    std::int64_t frame_us_ = 1000000 / 60;
};

}  // namespace window_frames
