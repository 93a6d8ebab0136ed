/*
 * Holds the one screen buffer and its change counter, with the rectangle arithmetic for working
 * out which part changed. Drawing code writes the pixels and then calls touch(); a reader compares
 * version() with the value it last saw. Areas are half-open: x + w is the first column outside.
 */
#include "framebuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace fb {

namespace detail {
Pixels g_pixels{};
}  // namespace detail

namespace {
std::uint64_t g_version = 0;
}  // namespace

std::uint64_t version() { return g_version; }
void touch() { ++g_version; }

Area join(const Area& a, const Area& b) {
    // An empty area is skipped, or its x and y would stretch the result.
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

bool overlap(const Area& a, const Area& b) {
    return !a.empty() && !b.empty() && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Area difference(const Pixels& a, const Pixels& b) {
    int top = kHeight, bottom = -1, left = kWidth, right = -1;
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* ra = a.data() + static_cast<std::size_t>(y) * kWidth;
        const std::uint8_t* rb = b.data() + static_cast<std::size_t>(y) * kWidth;
        if (std::memcmp(ra, rb, kWidth) == 0) continue;
        top = std::min(top, y);
        bottom = y;
        // memcmp found a difference in this row, so both scans stop inside it without a bounds
        // check. Differences at columns 5 and 9 alone give a width of 5.
        int x0 = 0, x1 = kWidth - 1;
        while (ra[x0] == rb[x0]) ++x0;
        while (ra[x1] == rb[x1]) --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    if (bottom < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Black, blue, green, cyan, red, magenta, brown, light grey, dark grey, light
// blue, light green, light cyan, light red, light magenta, yellow, white.
const std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace fb
