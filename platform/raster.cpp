#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framebuffer.h"

namespace raster {

bool clip_span(int& x0, int& x1, int y) {
    if (y < 0 || y >= fb::kHeight || x1 < 0 || x0 >= fb::kWidth) return false;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, fb::kWidth - 1);
    return x0 <= x1;
}

void hspan(fb::Pixels& screen, int x0, int x1, int y, std::uint8_t c) {
    if (x0 > x1) std::swap(x0, x1);
    if (!clip_span(x0, x1, y)) return;
    std::uint8_t* p = screen.data() + y * fb::kWidth + x0;
    const auto n = static_cast<std::size_t>(x1 - x0 + 1);
    if (n <= 8) {  // the bevels' and markers' short spans: cheaper than a call
        for (std::size_t i = 0; i < n; ++i) p[i] = c & 15;
        return;
    }
    std::memset(p, c & 15, n);
}

void plot(fb::Pixels& screen, int x, int y, std::uint8_t c) {
    int x1 = x;
    if (clip_span(x, x1, y)) screen[static_cast<std::size_t>(y * fb::kWidth + x)] = c & 15;
}

void fill_rect(fb::Pixels& screen, int x0, int y0, int x1, int y1, std::uint8_t c) {
    if (y0 > y1) std::swap(y0, y1);
    if (x0 > x1) std::swap(x0, x1);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, fb::kHeight - 1);
    if (y0 > y1 || !clip_span(x0, x1, y0)) return;
    std::uint8_t* row = screen.data() + y0 * fb::kWidth + x0;
    const auto n = static_cast<std::size_t>(x1 - x0 + 1);
    if (n == static_cast<std::size_t>(fb::kWidth)) {  // whole rows: one block
        std::memset(row, c & 15, n * static_cast<std::size_t>(y1 - y0 + 1));
        return;
    }
    for (int y = y0; y <= y1; ++y, row += fb::kWidth) std::memset(row, c & 15, n);
}

namespace {

void thin_line(fb::Pixels& screen, int x1, int y1, int x2, int y2, std::uint8_t c) {
    if (y1 == y2) {
        hspan(screen, x1, x2, y1, c);
        return;
    }
    if (x1 == x2) {  // vertical: the same pixels as the general walk, without it
        if (x1 < 0 || x1 >= fb::kWidth) return;
        const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), fb::kHeight - 1);
        std::uint8_t* p = screen.data() + top * fb::kWidth + x1;
        for (int y = top; y <= bottom; ++y, p += fb::kWidth) *p = c & 15;
        return;
    }
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(screen, x1, y1, c);
        if (x1 == x2 && y1 == y2) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

}  // namespace

void line(fb::Pixels& screen, int x1, int y1, int x2, int y2, std::uint8_t c, int thickness) {
    thin_line(screen, x1, y1, x2, y2, c);
    if (thickness != 3) return;
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
        thin_line(screen, x1, y1 - 1, x2, y2 - 1, c);
        thin_line(screen, x1, y1 + 1, x2, y2 + 1, c);
    } else {
        thin_line(screen, x1 - 1, y1, x2 - 1, y2, c);
        thin_line(screen, x1 + 1, y1, x2 + 1, y2, c);
    }
}

namespace {

// Floor and ceiling of n / d for d > 0.
long long floor_div(long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
long long ceil_div(long long n, long long d) { return -floor_div(-n, d); }

}  // namespace

void fill_polygon(fb::Pixels& screen, const std::vector<Point>& pts, std::uint8_t c) {
    const std::size_t n = pts.size();
    if (n < 3) return;
    // Non-horizontal edges, top end first.
    struct Edge {
        Point a, b;
    };
    // Kept between calls: a screen fills many small polygons.
    static std::vector<Edge> edges;
    edges.clear();
    int ymin = pts[0].y, ymax = pts[0].y;
    for (std::size_t i = 0; i < n; ++i) {
        Point a = pts[i], b = pts[(i + 1) % n];
        ymin = std::min(ymin, a.y);
        ymax = std::max(ymax, a.y);
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        edges.push_back({a, b});
    }
    ymin = std::max(ymin, 0);
    ymax = std::min(ymax, fb::kHeight - 1);
    // Crossing of an edge with a row, as the exact fraction num / den.
    struct Cross {
        long long num, den;
    };
    static std::vector<Cross> xs;
    xs.clear();
    auto less = [](const Cross& l, const Cross& r) { return l.num * r.den < r.num * l.den; };
    for (int y = ymin; y <= ymax; ++y) {
        xs.clear();
        for (const Edge& e : edges) {
            if (y < e.a.y || y >= e.b.y) continue;  // half-open: the bottom row belongs to the next edge
            const long long den = e.b.y - e.a.y;
            const Cross x = e.a.x == e.b.x ? Cross{e.a.x, 1}
                                           : Cross{static_cast<long long>(e.a.x) * den +
                                                       static_cast<long long>(y - e.a.y) * (e.b.x - e.a.x),
                                                   den};
            auto at = xs.end();  // insertion sort: a row has few crossings
            while (at != xs.begin() && less(x, *(at - 1))) --at;
            xs.insert(at, x);
        }
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            // A vertical edge (den 1 after the test below) needs no division.
            const long long l = xs[i].den == 1 ? xs[i].num : ceil_div(xs[i].num, xs[i].den);
            const long long r = xs[i + 1].den == 1 ? xs[i + 1].num : floor_div(xs[i + 1].num, xs[i + 1].den);
            if (l <= r)
                hspan(screen, static_cast<int>(std::max(l, -1LL)), static_cast<int>(std::min<long long>(r, fb::kWidth)),
                      y, c);
        }
    }
}

Ellipse::Ellipse(int cx, int cy, int rx, int ry)
    : cx_(cx), cy_(cy), rx_(std::abs(rx)), ry_(std::abs(ry)), half_(static_cast<std::size_t>(2 * ry_ + 1)) {
    // Pixel centres inside the ellipse grown by half a pixel, which keeps
    // small circles round instead of ending in one-pixel tips.
    const double ex = rx_ + 0.5, ey = ry_ + 0.5;
    for (int dy = -ry_; dy <= ry_; ++dy) {
        const double f = 1.0 - static_cast<double>(dy) * dy / (ey * ey);
        const int h = static_cast<int>(std::floor(ex * std::sqrt(std::max(f, 0.0))));
        half_[static_cast<std::size_t>(dy + ry_)] = std::min(h, rx_);
    }
}

int Ellipse::half(int dy) const {
    if (dy < -ry_ || dy > ry_) return -1;
    return half_[static_cast<std::size_t>(dy + ry_)];
}

int Ellipse::inner(int dy) const {
    const int h = half(dy);
    if (h < 0) return -1;
    return std::min({h - 1, half(dy - 1), half(dy + 1)});
}

Ellipse::Slice::Slice(const Ellipse& e, double from, double span)
    : sx_(std::cos(from * M_PI / 180.0)),
      sy_(std::sin(from * M_PI / 180.0)),
      ex_(std::cos((from + span) * M_PI / 180.0)),
      ey_(std::sin((from + span) * M_PI / 180.0)),
      rx_(std::max(e.rx_, 1)),
      ry_(std::max(e.ry_, 1)),
      reflex_(span > 180.0) {}

bool Ellipse::Slice::contains(int dx, int dy) const {
    if (dx == 0 && dy == 0) return true;
    // The offset on the unit circle's scale (screen y grows downward); only
    // the signs of the cross products matter, so no division is needed.
    const double u = static_cast<double>(dx) * ry_, v = -static_cast<double>(dy) * rx_;
    const double eps = 1e-9 * (std::abs(u) + std::abs(v));
    const bool after_start = sx_ * v - sy_ * u >= -eps;
    const bool before_end = u * ey_ - v * ex_ >= -eps;
    return reflex_ ? (after_start || before_end) : (after_start && before_end);
}

Point Ellipse::at(double deg) const {
    const double r = deg * M_PI / 180.0;
    return {cx_ + static_cast<int>(std::lround(rx_ * std::cos(r))), cy_ - static_cast<int>(std::lround(ry_ * std::sin(r)))};
}

}  // namespace raster
