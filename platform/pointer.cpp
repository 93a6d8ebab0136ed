/*
 * Converts palette indices to RGB and lays a fixed arrow bitmap over the result. compose paints
 * the clipped area first, then overwrites it with the opaque pixels that shape reports, so the
 * framebuffer itself is only read. covered gives the arrow's on-screen rectangle in the form
 * compose takes as its area.
 */
#include "pointer.h"

#include <algorithm>
#include <cstddef>

namespace pointer {

namespace {

// 'X' outline, 'o' fill.
constexpr const char* kArrow[kHeight] = {
    "X          ",
    "XX         ",
    "XoX        ",
    "XooX       ",
    "XoooX      ",
    "XooooX     ",
    "XoooooX    ",
    "XooooooX   ",
    "XoooooooX  ",
    "XooooooooX ",
    "XoooooXXXXX",
    "XooXooX    ",
    "XoX XooX   ",
    "XX  XooX   ",
    "X    XooX  ",
    "     XooX  ",
    "      XX   ",
};

constexpr std::uint32_t kOutline = 0x000000;
constexpr std::uint32_t kFill = 0xFFFFFF;

}  // namespace

int shape(int col, int row) {
    if (col < 0 || col >= kWidth || row < 0 || row >= kHeight) return 0;
    switch (kArrow[row][col]) {
        case 'X': return 1;
        case 'o': return 2;
        default: return 0;
    }
}

fb::Area covered(int x, int y) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + kWidth, fb::kWidth), y1 = std::min(y + kHeight, fb::kHeight);
    // The far edges are exclusive: x = 635 gives x1 = min(646, 640) = 640 and a width of 5, while
    // x = -11 leaves nothing.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

void compose(const fb::Pixels& screen, std::uint32_t* out, bool visible, int x, int y, const fb::Area& area) {
    const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
    const int x1 = std::min(area.x + area.w, fb::kWidth), y1 = std::min(area.y + area.h, fb::kHeight);
    for (int sy = y0; sy < y1; ++sy) {
        const std::size_t row = static_cast<std::size_t>(sy) * fb::kWidth;
        for (int sx = x0; sx < x1; ++sx) out[row + sx] = fb::kPalette[screen[row + sx] & 15];
    }
    if (!visible) return;
    for (int row = 0; row < kHeight; ++row) {
        const int sy = y + row;
        // Arrow pixels outside the clipped area are skipped, as the rest of out must keep its
        // contents.
        if (sy < y0 || sy >= y1) continue;
        for (int col = 0; col < kWidth; ++col) {
            const int sx = x + col;
            const int s = shape(col, row);
            if (s == 0 || sx < x0 || sx >= x1) continue;
            out[sy * fb::kWidth + sx] = s == 1 ? kOutline : kFill;
        }
    }
}

}  // namespace pointer
