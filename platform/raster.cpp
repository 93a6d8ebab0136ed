#include "raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "framebuffer.h"

namespace raster {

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

std::uint8_t pixel(const fb::Pixels& screen, int x, int y) {
    int x1 = x;
    if (!clip_span(x, x1, y)) return 0;
    return screen[static_cast<std::size_t>(y * fb::kWidth + x)];
}

void fill_rect(fb::Pixels& screen, int x0, int y0, int x1, int y1, std::uint8_t c) {
    if (y0 > y1) std::swap(y0, y1);
    if (x0 > x1) std::swap(x0, x1);
    if (!clip_rows(y0, y1) || !clip_span(x0, x1, y0)) return;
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
        int top = std::min(y1, y2), bottom = std::max(y1, y2), x = x1, x_end = x1;
        if (!clip_rows(top, bottom) || !clip_span(x, x_end, top)) return;
        std::uint8_t* p = screen.data() + top * fb::kWidth + x;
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
    if (!clip_rows(ymin, ymax)) return;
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
            // A crossing over 1 (a vertical edge, or one a row high) is whole: no division.
            const long long l = xs[i].den == 1 ? xs[i].num : ceil_div(xs[i].num, xs[i].den);
            const long long r = xs[i + 1].den == 1 ? xs[i + 1].num : floor_div(xs[i + 1].num, xs[i + 1].den);
            // Narrowed to the int range around the screen; hspan clips.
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

// ---- ellipses and sectors ------------------------------------------------

namespace {

// The rows of an ellipse centred on the origin; the last few sizes are kept,
// since a screen fills the same few ellipses many times over.
const Ellipse& ellipse_shape(int rx, int ry) {
    struct Kept {
        int rx, ry;
        Ellipse shape;
    };
    static std::vector<Kept> kept;
    static std::size_t next = 0;
    for (const Kept& k : kept)
        if (k.rx == rx && k.ry == ry) return k.shape;
    Kept fresh{rx, ry, Ellipse(0, 0, rx, ry)};
    if (kept.size() < 8) {
        kept.push_back(std::move(fresh));
        return kept.back().shape;
    }
    Kept& slot = kept[next];
    next = (next + 1) % kept.size();
    slot = std::move(fresh);
    return slot.shape;
}

// The pixels of a sector around its centre: they depend only on its radii
// and angles, and a screen draws the same few sectors many times over (the
// selectors' markers), so the last few shapes are kept.
struct SectorShape {
    int rx, ry, from, to;
    struct Pixel {
        int dx, dy;
        bool rim;
    };
    std::vector<Pixel> pixels;
};

bool whole_turn(int from, int to) {
    const int span = to - from;
    return span >= 360 || (span != 0 && span % 360 == 0);
}

const SectorShape& sector_shape(int from, int to, int rx, int ry) {
    static std::array<SectorShape, 8> kept{};
    static std::size_t next = 0, filled = 0;
    for (std::size_t i = 0; i < filled; ++i) {
        const SectorShape& k = kept[i];
        if (k.rx == rx && k.ry == ry && k.from == from && k.to == to) return k;
    }
    SectorShape& shape = kept[next];
    next = (next + 1) % kept.size();
    filled = std::min(filled + 1, kept.size());
    shape = SectorShape{rx, ry, from, to, {}};
    const Ellipse e(0, 0, rx, ry);
    const bool full = whole_turn(from, to);
    int span = (to - from) % 360;
    if (span < 0) span += 360;
    const Ellipse::Slice slice(e, from, span);
    for (int dy = -e.ry(); dy <= e.ry(); ++dy) {
        const int h = e.half(dy), in = e.inner(dy);
        for (int dx = -h; dx <= h; ++dx)
            if (full || slice.contains(dx, dy)) shape.pixels.push_back({dx, dy, dx < -in || dx > in});
    }
    return shape;
}

}  // namespace

void fill_ellipse(fb::Pixels& screen, int cx, int cy, int rx, int ry, std::uint8_t fill, std::uint8_t edge) {
    const Ellipse& e = ellipse_shape(rx, ry);
    for (int dy = -e.ry(); dy <= e.ry(); ++dy) {
        const int h = e.half(dy), in = e.inner(dy);
        if (in >= 0) hspan(screen, cx - in, cx + in, cy + dy, fill);
        hspan(screen, cx - h, cx - in - 1, cy + dy, edge);
        hspan(screen, cx + in + 1, cx + h, cy + dy, edge);
    }
}

void sector(fb::Pixels& screen, int cx, int cy, int from, int to, int rx, int ry, std::uint8_t fill,
            std::uint8_t edge, int thickness) {
    const SectorShape& shape = sector_shape(from, to, rx, ry);
    for (const SectorShape::Pixel& p : shape.pixels) plot(screen, cx + p.dx, cy + p.dy, p.rim ? edge : fill);
    if (whole_turn(from, to)) return;
    const Ellipse e(cx, cy, rx, ry);
    const Point a = e.at(from), b = e.at(to);
    line(screen, cx, cy, a.x, a.y, edge, thickness);
    line(screen, cx, cy, b.x, b.y, edge, thickness);
}

// ---- glyphs and image planes ----------------------------------------------

namespace {

// A byte of eight pixels' bits (MSB leftmost) as eight bytes in memory
// order, 0xFF where the bit is set: a glyph row's mask, and masked by a
// plane's colour bit in every byte, that plane's share of eight colour
// indices.
constexpr std::array<std::uint64_t, 256> make_masks() {
    std::array<std::uint64_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned b = 0; b < 8; ++b)
            if (v & (0x80u >> b)) t[v] |= std::uint64_t{0xFF} << (8 * b);
    return t;
}
constexpr std::array<std::uint64_t, 256> kMasks = make_masks();
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
static_assert(std::endian::native == std::endian::little);

// Nothing of the w x h block at (x, y) needs clipping.
bool wholly_on_screen(int x, int y, int w, int h) {
    int x0 = x, x1 = x + w - 1, y0 = y, y1 = y + h - 1;
    return clip_rows(y0, y1) && y0 == y && y1 == y + h - 1 && clip_span(x0, x1, y0) && x0 == x &&
           x1 == x + w - 1;
}

}  // namespace

namespace {

void glyph(fb::Pixels& screen, int x, int y, const std::uint8_t* rows, int size, std::uint8_t c) {
    if (size == 1 && wholly_on_screen(x, y, 8, 8)) {
        // At size 1 (the menu's text): eight pixels of a row at a time.
        const std::uint64_t colour = kEveryByte * (c & 15u);
        std::uint8_t* row = screen.data() + y * fb::kWidth + x;
        for (int r = 0; r < 8; ++r, row += fb::kWidth) {
            const std::uint64_t mask = kMasks[rows[r]];
            if (mask == 0) continue;
            std::uint64_t eight;
            std::memcpy(&eight, row, sizeof eight);
            eight = (eight & ~mask) | (colour & mask);
            std::memcpy(row, &eight, sizeof eight);
        }
        return;
    }
    for (int r = 0; r < 8; ++r) {
        const std::uint8_t bits = rows[r];
        if (!bits) continue;
        for (int col = 0; col < 8; ++col) {
            if (!(bits & (0x80 >> col))) continue;
            if (size == 1) {
                plot(screen, x + col, y + r, c);
            } else {
                fill_rect(screen, x + col * size, y + r * size, x + col * size + size - 1, y + r * size + size - 1, c);
            }
        }
    }
}

}  // namespace

void bitmap_text(fb::Pixels& screen, int x, int y, const char* text, const BitmapFont& font, int size,
                 std::uint8_t c) {
    for (; *text; ++text, x += 8 * size) glyph(screen, x, y, font[static_cast<unsigned char>(*text)], size, c);
}

int plane_row_bytes(int w) { return (w + 7) / 8; }

void get_planes(const fb::Pixels& screen, int left, int top, int w, int h, std::uint8_t* planes) {
    const int rb = plane_row_bytes(w);
    std::memset(planes, 0, static_cast<std::size_t>(4 * rb * h));
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = planes + 4 * rb * r;
        for (int i = 0; i < w; ++i) {
            const int c = pixel(screen, left + i, top + r);
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (i & 7));
            for (int p = 0; p < 4; ++p) {
                if (c & (1 << p)) row[p * rb + i / 8] |= bit;
            }
        }
    }
}

namespace {

template <Op op>
void put_rows(fb::Pixels& screen, int left, int top, int w, int h, const std::uint8_t* planes) {
    const int rb = plane_row_bytes(w);
    for (int r = 0; r < h; ++r) {
        int x0 = left, x1 = left + w - 1;
        if (!clip_span(x0, x1, top + r)) continue;
        const std::uint8_t* row = planes + 4 * rb * r;
        std::uint8_t* dst = screen.data() + (top + r) * fb::kWidth;
        // Whole groups of 8 image pixels at a time, clipped to x0..x1.
        for (int g = (x0 - left) / 8; g <= (x1 - left) / 8; ++g) {
            const std::uint64_t colours = (kMasks[row[g]] & kEveryByte) | (kMasks[row[rb + g]] & kEveryByte << 1) |
                                          (kMasks[row[2 * rb + g]] & kEveryByte << 2) |
                                          (kMasks[row[3 * rb + g]] & kEveryByte << 3);
            const int from = std::max(x0, left + 8 * g), to = std::min(x1, left + 8 * g + 7);
            for (int x = from; x <= to; ++x) {
                const auto c = static_cast<std::uint8_t>(colours >> (8 * (x - left - 8 * g)));
                if constexpr (op == Op::Xor) dst[x] ^= c;
                if constexpr (op == Op::Or) dst[x] |= c;
                if constexpr (op == Op::And) dst[x] &= c;
                if constexpr (op == Op::Not) dst[x] = static_cast<std::uint8_t>(~c & 15);
                if constexpr (op == Op::Copy) dst[x] = c;
            }
        }
    }
}

}  // namespace

void put_planes(fb::Pixels& screen, int left, int top, int w, int h, const std::uint8_t* planes, Op op) {
    switch (op) {
        case Op::Copy: return put_rows<Op::Copy>(screen, left, top, w, h, planes);
        case Op::Xor: return put_rows<Op::Xor>(screen, left, top, w, h, planes);
        case Op::Or: return put_rows<Op::Or>(screen, left, top, w, h, planes);
        case Op::And: return put_rows<Op::And>(screen, left, top, w, h, planes);
        case Op::Not: return put_rows<Op::Not>(screen, left, top, w, h, planes);
    }
}

}  // namespace raster
