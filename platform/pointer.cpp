#include "pointer.h"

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

void compose(const fb::Pixels& screen, std::uint32_t* out, bool visible, int x, int y) {
    for (std::size_t i = 0; i < screen.size(); ++i) out[i] = fb::kPalette[screen[i] & 15];
    if (!visible) return;
    for (int row = 0; row < kHeight; ++row) {
        const int sy = y + row;
        if (sy < 0 || sy >= fb::kHeight) continue;
        for (int col = 0; col < kWidth; ++col) {
            const int sx = x + col;
            const int s = shape(col, row);
            if (s == 0 || sx < 0 || sx >= fb::kWidth) continue;
            out[sy * fb::kWidth + sx] = s == 1 ? kOutline : kFill;
        }
    }
}

}  // namespace pointer
