// The two fonts of the graphics layer, embedded in the program by the build:
// font 0, an 8x8 bitmap in the PC character set (code page 437), and font
// 10, a stroked bold face. Nothing is read from disk at run time.
#pragma once

#include <cstdint>

namespace fonts {

// 8 rows of one byte, most significant bit leftmost.
const std::uint8_t* bitmap_glyph(unsigned char c);

// A stroked glyph in font units (y grows downward): its advance runs from
// `left` to `right`; `points` holds `count` x, y pairs, and a pair whose x is
// kPenUp lifts the pen before the next point.
constexpr int kPenUp = -128;
struct StrokeGlyph {
    int left;
    int right;
    unsigned offset;  // first pair in data::kStrokePoints
    unsigned count;
};
// The glyph for a byte; bytes outside printable ASCII have no stroke form and
// come out as a blank of the width of a space.
const StrokeGlyph& stroke_glyph(unsigned char c);
const std::int8_t* stroke_points(const StrokeGlyph& g);
// Cap top and baseline of the stroked face, in font units.
int stroke_cap_top();
int stroke_baseline();

namespace data {
// Written by the converters in tools/fontgen at build time.
extern const std::uint8_t kBitmap8x8[256][8];
extern const int kStrokeCapTop;
extern const int kStrokeBaseline;
extern const std::int8_t kStrokePoints[];
extern const StrokeGlyph kStrokeGlyphs[95];  // ASCII 32-126
}  // namespace data

}  // namespace fonts
