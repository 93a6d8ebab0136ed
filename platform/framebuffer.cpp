#include "framebuffer.h"

namespace fb {

namespace detail {
Pixels g_pixels{};
}  // namespace detail

namespace {
std::uint64_t g_version = 0;
}  // namespace

std::uint64_t version() { return g_version; }
void touch() { ++g_version; }

// Black, blue, green, cyan, red, magenta, brown, light grey, dark grey, light
// blue, light green, light cyan, light red, light magenta, yellow, white.
const std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace fb
