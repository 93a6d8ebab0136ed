/*
 * Glyph lookups that hand out pointers and references into the built-in tables; offsets count x, y
 * pairs, so they are doubled to index bytes.
 */
#include "fonts.h"

namespace fonts {

const std::uint8_t* bitmap_glyph(unsigned char c) { return data::kBitmap8x8[c]; }

const StrokeGlyph& stroke_glyph(unsigned char c) {
    if (c < 32 || c > 126) c = ' ';
    return data::kStrokeGlyphs[c - 32];
}

const std::int8_t* stroke_points(const StrokeGlyph& g) { return data::kStrokePoints + 2 * g.offset; }

int stroke_cap_top() { return data::kStrokeCapTop; }
int stroke_baseline() { return data::kStrokeBaseline; }

}  // namespace fonts
