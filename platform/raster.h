// Pixel-level drawing on a framebuffer (`screen`), shared by the graphics layer.
// Which pixels are on the screen is decided by clip_span alone, so shapes
// partly or wholly off the screen are clipped in one place. None of these
// calls fb::touch(); the graphics call that uses them does, once.
#pragma once

#include <cstdint>
#include <vector>

#include "framebuffer.h"

namespace raster {

struct Point {
    int x;
    int y;
};

// Narrows the inclusive span x0..x1 (x0 <= x1) on row y to the screen.
// False when nothing of it is on the screen.
bool clip_span(int& x0, int& x1, int y);

void plot(fb::Pixels& screen, int x, int y, std::uint8_t c);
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
