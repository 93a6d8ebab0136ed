// The in-memory screen behind the graphics layer: 640x480 colour indices.
// The video backends read it; nothing but the graphics layer writes it.
#pragma once

#include <array>
#include <cstdint>

namespace fb {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Row-major, one byte (0-15) per pixel.
using Pixels = std::array<std::uint8_t, kWidth * kHeight>;
namespace detail {
extern Pixels g_pixels;
}
// Inline: the raster calls it for every span and pixel.
inline Pixels& pixels() { return detail::g_pixels; }

// Bumped by every drawing call that may have changed a pixel; a backend
// presents the screen when this differs from what it showed last.
std::uint64_t version();
void touch();

// A rectangle of screen pixels; empty when w or h is 0.
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};
// The whole screen.
constexpr Area kScreen{0, 0, kWidth, kHeight};
// The smallest area holding both.
Area join(const Area& a, const Area& b);
bool overlap(const Area& a, const Area& b);
// The smallest area holding every pixel that differs between the two.
Area difference(const Pixels& a, const Pixels& b);

// The standard 16-colour VGA palette, 0xRRGGBB.
extern const std::array<std::uint32_t, 16> kPalette;

}  // namespace fb
