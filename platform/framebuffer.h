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

// The standard 16-colour VGA palette, 0xRRGGBB.
extern const std::array<std::uint32_t, 16> kPalette;

}  // namespace fb
