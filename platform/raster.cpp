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

void hspan(int x0, int x1, int y, std::uint8_t c) {
    if (x0 > x1) std::swap(x0, x1);
    if (!clip_span(x0, x1, y)) return;
    std::memset(fb::pixels().data() + y * fb::kWidth + x0, c & 15, static_cast<std::size_t>(x1 - x0 + 1));
}

void plot(int x, int y, std::uint8_t c) { hspan(x, x, y, c); }

void fill_rect(int x0, int y0, int x1, int y1, std::uint8_t c) {
    if (y0 > y1) std::swap(y0, y1);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, fb::kHeight - 1);
    for (int y = y0; y <= y1; ++y) hspan(x0, x1, y, c);
}

namespace {

void thin_line(int x1, int y1, int x2, int y2, std::uint8_t c) {
    if (y1 == y2) {
        hspan(x1, x2, y1, c);
        return;
    }
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x1, y1, c);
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

void line(int x1, int y1, int x2, int y2, std::uint8_t c, int thickness) {
    thin_line(x1, y1, x2, y2, c);
    if (thickness != 3) return;
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
        thin_line(x1, y1 - 1, x2, y2 - 1, c);
        thin_line(x1, y1 + 1, x2, y2 + 1, c);
    } else {
        thin_line(x1 - 1, y1, x2 - 1, y2, c);
        thin_line(x1 + 1, y1, x2 + 1, y2, c);
    }
}

namespace {

// Floor and ceiling of n / d for d > 0.
long long floor_div(long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
long long ceil_div(long long n, long long d) { return -floor_div(-n, d); }

}  // namespace

void fill_polygon(const std::vector<Point>& pts, std::uint8_t c) {
    const std::size_t n = pts.size();
    if (n < 3) return;
    int ymin = pts[0].y, ymax = pts[0].y;
    for (const Point& p : pts) {
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    ymin = std::max(ymin, 0);
    ymax = std::min(ymax, fb::kHeight - 1);
    // Crossing of an edge with a row, as the exact fraction num / den.
    struct Cross {
        long long num, den;
    };
    std::vector<Cross> xs;
    xs.reserve(n);
    for (int y = ymin; y <= ymax; ++y) {
        xs.clear();
        for (std::size_t i = 0; i < n; ++i) {
            Point a = pts[i], b = pts[(i + 1) % n];
            if (a.y == b.y) continue;
            if (a.y > b.y) std::swap(a, b);
            if (y < a.y || y >= b.y) continue;
            const long long den = b.y - a.y;
            xs.push_back({static_cast<long long>(a.x) * den + static_cast<long long>(y - a.y) * (b.x - a.x), den});
        }
        std::sort(xs.begin(), xs.end(),
                  [](const Cross& l, const Cross& r) { return l.num * r.den < r.num * l.den; });
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            const long long l = ceil_div(xs[i].num, xs[i].den);
            const long long r = floor_div(xs[i + 1].num, xs[i + 1].den);
            if (l <= r) hspan(static_cast<int>(std::max(l, -1LL)), static_cast<int>(std::min<long long>(r, fb::kWidth)), y, c);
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

double Ellipse::angle(int dx, int dy) const {
    if (dx == 0 && dy == 0) return 0.0;
    // Scale to the unit circle: x / rx, -y / ry (screen y grows downward).
    const double a = std::atan2(-static_cast<double>(dy) * std::max(rx_, 1), static_cast<double>(dx) * std::max(ry_, 1));
    double deg = a * 180.0 / M_PI;
    if (deg < 0) deg += 360.0;
    return deg >= 360.0 ? 0.0 : deg;
}

Point Ellipse::at(double deg) const {
    const double r = deg * M_PI / 180.0;
    return {cx_ + static_cast<int>(std::lround(rx_ * std::cos(r))), cy_ - static_cast<int>(std::lround(ry_ * std::sin(r)))};
}

}  // namespace raster
