// The mouse pointer as the screen shows it: a white arrow with a dark
// outline, hot spot at its tip. It is drawn over the shown image only; the
// framebuffer never holds it.
#pragma once

#include <cstdint>

#include "framebuffer.h"

namespace pointer {

constexpr int kWidth = 11;
constexpr int kHeight = 17;

// 0 transparent, 1 outline, 2 fill, for the pixel (col, row) right of and
// below the hot spot.
int shape(int col, int row);

// What the pointer with its tip at (x, y) covers of the screen.
fb::Area covered(int x, int y);

// The framebuffer through the VGA palette into 0xRRGGBB pixels (640x480,
// row-major), with the pointer's tip at (x, y) when `visible`: the whole
// screen, or only `area` of it (the rest of `out` is left as it is).
void compose(const fb::Pixels& screen, std::uint32_t* out, bool visible, int x, int y,
             const fb::Area& area = fb::kScreen);

}  // namespace pointer
