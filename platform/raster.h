// Pixel-level drawing on a framebuffer (`screen`) for the graphics layer:
// spans, lines, polygons, ellipses and sectors, glyphs and image planes. This
// is the one place that clips: which rows are on the screen is decided by
// clip_rows alone and which pixels of a row by clip_span alone, so shapes
// partly or wholly off the screen are clipped the same way everywhere. None
// of these calls fb::touch(); the graphics call that uses them does, once.
// Colours are indices; only their low four bits are written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framebuffer.h"

namespace raster {

struct Point {
    int x;
    int y;
};

// Narrows the inclusive rows y0..y1 (y0 <= y1) to the screen. False when
// none of them is on it.
inline bool clip_rows(int& y0, int& y1) {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, fb::kHeight - 1);
    return y0 <= y1;
}
// Narrows the inclusive span x0..x1 (x0 <= x1) on row y to the screen.
// False when nothing of it is on the screen.
inline bool clip_span(int& x0, int& x1, int y) {
    if (y < 0 || y >= fb::kHeight || x1 < 0 || x0 >= fb::kWidth) return false;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, fb::kWidth - 1);
    return x0 <= x1;
}

void plot(fb::Pixels& screen, int x, int y, std::uint8_t c);
// The colour index at (x, y); 0 off the screen.
std::uint8_t pixel(const fb::Pixels& screen, int x, int y);
// Inclusive x0..x1, in either order.
void hspan(fb::Pixels& screen, int x0, int x1, int y, std::uint8_t c);
// Both corners included, in any order.
void fill_rect(fb::Pixels& screen, int x0, int y0, int x1, int y1, std::uint8_t c);

// Both end points included. Thickness 3 adds the neighbour on each side
// across the line's main direction (above and below for a line that is at
// least as wide as it is high, left and right otherwise); any other
// thickness draws one pixel wide.
void line(fb::Pixels& screen, int x1, int y1, int x2, int y2, std::uint8_t c, int thickness);

// The pixels whose centres lie inside the polygon (even-odd rule, edges
// half-open at the bottom). The closing edge from the last point back to the
// first is implied. The outline is not drawn: callers draw it with line().
void fill_polygon(fb::Pixels& screen, const std::vector<Point>& pts, std::uint8_t c);

// A filled ellipse centred on (cx, cy): its interior in `fill`, its rim
// (Ellipse's edge pixels) in `edge`.
void fill_ellipse(fb::Pixels& screen, int cx, int cy, int rx, int ry, std::uint8_t fill, std::uint8_t edge);
// A filled slice of that ellipse from angle `from` counter-clockwise to `to`
// (degrees from three o'clock; an end before the start wraps through three
// o'clock, a whole turn or more is the full ellipse): interior in `fill`,
// rim in `edge`, and unless it is the full ellipse the two radii drawn as
// lines of `thickness` in `edge`.
void sector(fb::Pixels& screen, int cx, int cy, int from, int to, int rx, int ry, std::uint8_t fill,
            std::uint8_t edge, int thickness);

// An 8x8 bitmap font: 256 glyphs of 8 rows, a byte a row, most significant
// bit leftmost.
using BitmapFont = std::uint8_t[256][8];
// The bytes of `text` (NUL-terminated) as glyphs of `font`, the first with
// its top left corner at (x, y), each 8 * size pixels right of the one
// before; each set bit a size x size cell in `c`; clear bits leave the
// screen as it is.
void bitmap_text(fb::Pixels& screen, int x, int y, const char* text, const BitmapFont& font, int size,
                 std::uint8_t c);

// A w x h picture as bit planes: for each row, four planes of
// plane_row_bytes(w) bytes (plane p holds bit p of the colour index), most
// significant bit leftmost.
int plane_row_bytes(int w);
// Reads the picture at (left, top) into `planes` (4 * plane_row_bytes(w) * h
// bytes); pixels off the screen read as 0.
void get_planes(const fb::Pixels& screen, int left, int top, int w, int h, std::uint8_t* planes);
// How a put picture combines with the screen.
enum class Op { Copy, Xor, Or, And, Not };
void put_planes(fb::Pixels& screen, int left, int top, int w, int h, const std::uint8_t* planes, Op op);

// An ellipse centred on (cx, cy) with radii rx, ry as rows: row cy + dy covers cx - half[dy]
// to cx + half[dy] for |dy| <= ry. `edge` pixels are those on the rim (with
// a neighbour outside the shape), the rest are the interior.
class Ellipse {
public:
    Ellipse(int cx, int cy, int rx, int ry);
    int cx() const { return cx_; }
    int cy() const { return cy_; }
    int rx() const { return rx_; }
    int ry() const { return ry_; }
    // Half width of row dy, or -1 outside the ellipse.
    int half(int dy) const;
    // For row dy, the interior covers |dx| <= inner(dy) (none if negative);
    // the rim covers inner(dy) < |dx| <= half(dy).
    int inner(int dy) const;
    // Is the offset (dx, dy) within the slice from parametric angle `from`
    // counter-clockwise through `span` degrees (0 <= span < 360), edges
    // included? The centre is in every slice.
    class Slice {
    public:
        Slice(const Ellipse& e, double from, double span);
        bool contains(int dx, int dy) const;

    private:
        double sx_, sy_, ex_, ey_;  // unit directions of the two edges
        double rx_, ry_;
        bool reflex_;  // more than half a turn
    };
    // The point on the rim at parametric angle deg.
    Point at(double deg) const;

private:
    int cx_, cy_, rx_, ry_;
    std::vector<int> half_;  // index dy + ry
};

}  // namespace raster
