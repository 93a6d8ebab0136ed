/*
 * Compares a Screen with a copy of what was last shown, and turns the difference into areas to
 * send and times to wait. until_frame() and until_wake() build on changed(); take() records the
 * screen as shown and returns what to send. The next refresh interval starts at sent(), not at
 * take().
 */
#include "window_frames.h"

#include <algorithm>
#include <cstring>

#include "mouse_driver.h"
#include "pointer.h"

namespace window_frames {

Screen Screen::now() {
    return {&fb::pixels(), fb::version(), mousedrv::pointer_visible(), mousedrv::x(), mousedrv::y()};
}

bool Shown::pointer_moved(const Screen& s) const {
    return s.pointer != pointer_ || (s.pointer && (s.x != x_ || s.y != y_));
}

bool Shown::drawn_since(const Screen& s) const {
    return s.version != version_ && std::memcmp(s.pixels->data(), pixels_.data(), pixels_.size()) != 0;
}

bool Shown::changed(const Screen& s) {
    if (force_ || pointer_moved(s)) return true;
    if (s.version == version_) return false;
    if (drawn_since(s)) return true;
    // The version moved but the pixels are equal: adopting it spares later calls the full
    // comparison.
    version_ = s.version;
    return false;
}

std::int64_t Shown::until_frame(const Screen& s, std::int64_t now_us) {
    if (!changed(s)) return -1;
    return std::max<std::int64_t>(0, last_frame_us_ + frame_us_ - now_us);
}

std::int64_t Shown::until_wake(const Screen& s, std::int64_t now_us) {
    const std::int64_t frame = until_frame(s, now_us);
    // With the last frame at 0, a refresh of 16666 and now at 10000, drawing is due in 6666, a
    // pointer move alone in 23332.
    if (frame <= 0 || force_) return frame;
    return drawn_since(s) ? frame : frame + frame_us_;
}

std::vector<fb::Area> Shown::news(const Screen& s) {
    std::vector<fb::Area> parts;
    drawn_ = s.version != version_ ? fb::difference(*s.pixels, pixels_) : fb::Area{};
    parts.push_back(drawn_);
    if (pointer_moved(s)) {
        if (pointer_) parts.push_back(pointer::covered(x_, y_));
        if (s.pointer) parts.push_back(pointer::covered(s.x, s.y));
    }
    std::erase_if(parts, [](const fb::Area& a) { return a.empty(); });
    // A joined area may overlap a part already passed over, so the scan restarts after each join;
    // it ends because every join removes a part.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < parts.size() && !joined; ++i) {
            for (std::size_t k = i + 1; k < parts.size() && !joined; ++k) {
                if (!fb::overlap(parts[i], parts[k])) continue;
                parts[i] = fb::join(parts[i], parts[k]);
                parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(k));
                joined = true;
            }
        }
    }
    return parts;
}

void Shown::take_drawing(const Screen& s, bool whole) {
    version_ = s.version;
    if (whole) {
        pixels_ = *s.pixels;
    } else if (!drawn_.empty()) {
        // Full rows are copied, whatever the area's x and width: y 10 and h 2 take rows 10 and 11.
        const std::size_t from = static_cast<std::size_t>(drawn_.y) * fb::kWidth;
        const std::size_t size = static_cast<std::size_t>(drawn_.h) * fb::kWidth;
        std::memcpy(pixels_.data() + from, s.pixels->data() + from, size);
    }
    drawn_ = {};
}

Frame Shown::take(const Screen& s) {
    Frame f;
    f.whole = force_;
    // Must come before the updates below: news() compares with the old pixels and pointer, and
    // sets drawn_ for take_drawing().
    if (!f.whole) f.parts = news(s);
    take_drawing(s, f.whole);
    pointer_ = s.pointer;
    x_ = s.x;
    y_ = s.y;
    force_ = false;
    return f;
}

}  // namespace window_frames
