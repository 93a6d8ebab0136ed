// A picture's parts scaled up for a window, in bands a window system can
// take one request at a time, and the black around the scaled picture: the
// pixel work of sending a frame, apart from the window system.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "framebuffer.h"

namespace scaled_strips {

// A rectangle of window pixels.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the scaled picture lies in the window: its top left corner and the
// whole-number scale (at least 1).
struct Place {
    int x = 0, y = 0, scale = 1;
};

// Hands `put` the part `area` of `picture` (the screen as 0xRRGGBB pixels,
// row-major, fb::kWidth to a row) scaled by `place.scale`, in bands of whole
// source rows, each at most `most_pixels` pixels (one source row when a row
// alone holds more): its rectangle in the window and its pixels, row-major,
// `w` to a row. `buffer` holds the band; it is reused between calls.
void each(const std::uint32_t* picture, const fb::Area& area, const Place& place, std::int64_t most_pixels,
          std::vector<std::uint32_t>& buffer, const std::function<void(const Rect&, const std::uint32_t*)>& put);

// The parts of a `width` x `height` window outside the picture at `place`:
// at most four, none empty.
std::vector<Rect> around(int width, int height, const Place& place);

}  // namespace scaled_strips
