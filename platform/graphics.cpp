#include "graphics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "fonts.h"
#include "framebuffer.h"
#include "raster.h"
#include "video.h"

const BgiDriverImage EGAVGA_driver_image = {"EGAVGA"};
const BgiFontImage BOLD_font_image = {"BOLD", 10};

namespace {

constexpr int kVgaDriver = 9;
constexpr int kVgaHi = 2;
constexpr int kBoldFont = 10;

struct State {
    int color = 15;
    int thickness = 1;
    int fill_pattern = 1;
    int fill_color = 15;
    textsettingstype text = {0, 0, 1, 0, 2};
};

State g_state;
int g_result = grOk;
// The reason the backend gave for the last failed probe or open, and its code.
int g_probe_code = grOk;
std::string g_probe_reason;

std::uint8_t fill_index() { return static_cast<std::uint8_t>(g_state.fill_pattern == 0 ? 0 : g_state.fill_color); }
std::uint8_t color_index() { return static_cast<std::uint8_t>(g_state.color); }

int probe_backend() {
    std::string why;
    const int code = video::probe(why);
    if (code < 0) {
        g_probe_code = code;
        g_probe_reason = why;
    }
    return code;
}

// ---- text ---------------------------------------------------------------

bool stroked() { return g_state.text.font == kBoldFont; }

// Font units to pixels for the stroked font: size 4 is 1.5 pixels per unit,
// which makes a capital about 32 pixels high.
double stroke_scale() { return g_state.text.charsize * 0.375; }

int stroke_advance_units(const char* s) {
    int units = 0;
    for (; *s; ++s) {
        const fonts::StrokeGlyph& g = fonts::stroke_glyph(static_cast<unsigned char>(*s));
        units += g.right - g.left;
    }
    return units;
}

// Above size 2 each stroke is drawn two pixels wide so the face stays bold.
bool wide_strokes() { return g_state.text.charsize > 2; }

// Rows from the cap top to the baseline, the bold widening included.
int text_height() {
    if (!stroked()) return 8 * g_state.text.charsize;
    const int units = fonts::stroke_baseline() - fonts::stroke_cap_top();
    return static_cast<int>(std::lround(units * stroke_scale())) + (wide_strokes() ? 2 : 1);
}

int text_width(const char* s) {
    if (!s) return 0;
    if (!stroked()) return 8 * g_state.text.charsize * static_cast<int>(std::strlen(s));
    return static_cast<int>(std::lround(stroke_advance_units(s) * stroke_scale()));
}

// A glyph row (MSB leftmost) as eight bytes, 0xFF where a pixel is set, in
// memory order.
constexpr std::array<std::uint64_t, 256> make_glyph_masks() {
    std::array<std::uint64_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned b = 0; b < 8; ++b)
            if (v & (0x80u >> b)) t[v] |= std::uint64_t{0xFF} << (8 * b);
    return t;
}
constexpr auto kGlyphMasks = make_glyph_masks();

void draw_bitmap_text(int left, int top, const char* s) {
    const int n = g_state.text.charsize;
    const std::uint8_t c = color_index();
    for (int x = left; *s; ++s, x += 8 * n) {
        const std::uint8_t* rows = fonts::bitmap_glyph(static_cast<unsigned char>(*s));
        if (n == 1 && x >= 0 && x + 7 < fb::kWidth && top >= 0 && top + 7 < fb::kHeight) {
            // Wholly on the screen at size 1 (the menu's text): straight into the rows.
            static_assert(std::endian::native == std::endian::little);
            const std::uint64_t colour = 0x0101010101010101ull * (c & 15u);
            std::uint8_t* row = fb::pixels().data() + top * fb::kWidth + x;
            for (int r = 0; r < 8; ++r, row += fb::kWidth) {
                const std::uint64_t mask = kGlyphMasks[rows[r]];
                if (mask == 0) continue;
                std::uint64_t eight;
                std::memcpy(&eight, row, sizeof eight);
                eight = (eight & ~mask) | (colour & mask);
                std::memcpy(row, &eight, sizeof eight);
            }
            continue;
        }
        for (int r = 0; r < 8; ++r) {
            const std::uint8_t bits = rows[r];
            if (!bits) continue;
            for (int col = 0; col < 8; ++col) {
                if (!(bits & (0x80 >> col))) continue;
                if (n == 1) {
                    raster::plot(fb::pixels(), x + col, top + r, c);
                } else {
                    raster::fill_rect(fb::pixels(), x + col * n, top + r * n, x + col * n + n - 1,
                                      top + r * n + n - 1, c);
                }
            }
        }
    }
}

void draw_stroked_text(int left, int top, const char* s) {
    const double k = stroke_scale();
    const int cap = fonts::stroke_cap_top();
    const std::uint8_t c = color_index();
    const bool wide = wide_strokes();
    int units = 0;
    for (; *s; ++s) {
        const fonts::StrokeGlyph& g = fonts::stroke_glyph(static_cast<unsigned char>(*s));
        const int ox = left + static_cast<int>(std::lround(units * k));
        const std::int8_t* p = fonts::stroke_points(g);
        bool pen = false;
        int px = 0, py = 0;
        for (unsigned i = 0; i < g.count; ++i) {
            if (p[2 * i] == fonts::kPenUp) {
                pen = false;
                continue;
            }
            const int x = ox + static_cast<int>(std::lround((p[2 * i] - g.left) * k));
            const int y = top + static_cast<int>(std::lround((p[2 * i + 1] - cap) * k));
            if (pen) {
                raster::line(fb::pixels(), px, py, x, y, c, 1);
                if (wide) {
                    raster::line(fb::pixels(), px + 1, py, x + 1, y, c, 1);
                    raster::line(fb::pixels(), px, py + 1, x, y + 1, c, 1);
                }
            }
            pen = true;
            px = x;
            py = y;
        }
        units += g.right - g.left;
    }
}

// ---- images -------------------------------------------------------------

std::uint16_t read_word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void write_word(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

// ---- set-up -------------------------------------------------------------

int registerfarbgidriver(const void* driver) {
    if (!driver) return g_result = grInvalidDriver;
    const int code = probe_backend();
    if (code < 0) return g_result = code;
    return kVgaDriver;
}

int registerfarbgifont(const void* font) {
    if (!font) return g_result = grInvalidFont;
    return kBoldFont;
}

void initgraph(int* graphdriver, int* graphmode, const char* /*pathtodriver*/) {
    int driver = graphdriver ? *graphdriver : 0;
    int mode = graphmode ? *graphmode : kVgaHi;
    if (driver == 0) {  // detect: the VGA is all there is
        driver = kVgaDriver;
        mode = kVgaHi;
    }
    int code = grOk;
    if (driver != kVgaDriver) {
        code = grInvalidDriver;
    } else if (mode != kVgaHi) {
        code = grInvalidMode;
    } else {
        code = std::min(probe_backend(), 0);
    }
    if (code < 0) {
        g_result = code;
        if (graphdriver) *graphdriver = code;
        return;
    }
    if (const video::Error e = video::open(); e.failed()) {
        g_probe_code = e.code;
        g_probe_reason = e.reason;
        g_result = e.code;
        if (graphdriver) *graphdriver = e.code;
        return;
    }
    if (graphdriver) *graphdriver = driver;
    if (graphmode) *graphmode = mode;
    g_state = State{};
    fb::pixels().fill(0);
    fb::touch();
    g_result = grOk;
}

int graphresult() {
    const int r = g_result;
    g_result = grOk;
    return r;
}

void closegraph() { video::close(); }

void graphics_reset() {
    g_state = State{};
    g_result = grOk;
    g_probe_code = grOk;
    g_probe_reason.clear();
}

std::string grapherrormsg(int errorcode) {
    if (errorcode == g_probe_code && errorcode != grOk && !g_probe_reason.empty()) return g_probe_reason;
    switch (errorcode) {
        case grOk: return "no error";
        case grNoInitGraph: return "graphics not started";
        case grNotDetected: return "no display available";
        case grFileNotFound: return "driver file not found";
        case grInvalidDriver: return "invalid graphics driver";
        case grNoLoadMem: return "not enough memory for the graphics driver";
        case grInvalidMode: return "invalid graphics mode for this driver";
        case grError: return "graphics error";
        case grInvalidFont: return "invalid font";
        default: return "graphics error " + std::to_string(errorcode);
    }
}

int getmaxx() { return fb::kWidth - 1; }
int getmaxy() { return fb::kHeight - 1; }

// ---- state --------------------------------------------------------------

void setcolor(int color) { g_state.color = color & 15; }
int getcolor() { return g_state.color; }

void setlinestyle(int /*linestyle*/, unsigned /*upattern*/, int thickness) {
    if (thickness == 1 || thickness == 3) {
        g_state.thickness = thickness;
    } else {
        g_result = grError;
    }
}

void setfillstyle(int pattern, int color) {
    g_state.fill_pattern = pattern;
    g_state.fill_color = color & 15;
}

void settextstyle(int font, int direction, int charsize) {
    g_state.text.font = font;
    g_state.text.direction = direction;
    g_state.text.charsize = std::clamp(charsize, 1, 10);
}

void settextjustify(int horiz, int vert) {
    if (horiz < 0 || horiz > 2 || vert < 0 || vert > 2) {
        g_result = grError;
        return;
    }
    g_state.text.horiz = horiz;
    g_state.text.vert = vert;
}

void gettextsettings(textsettingstype* texttypeinfo) {
    if (texttypeinfo) *texttypeinfo = g_state.text;
}

// ---- drawing ------------------------------------------------------------

void cleardevice() {
    fb::pixels().fill(0);
    fb::touch();
}

void putpixel(int x, int y, int color) {
    raster::plot(fb::pixels(), x, y, static_cast<std::uint8_t>(color & 15));
    fb::touch();
}

int getpixel(int x, int y) {
    int x1 = x;
    if (!raster::clip_span(x, x1, y)) return 0;
    return fb::pixels()[static_cast<std::size_t>(y * fb::kWidth + x)];
}

void line(int x1, int y1, int x2, int y2) {
    raster::line(fb::pixels(), x1, y1, x2, y2, color_index(), g_state.thickness);
    fb::touch();
}

void rectangle(int left, int top, int right, int bottom) {
    const std::uint8_t c = color_index();
    const int t = g_state.thickness;
    // Thick top and bottom edges reach over the corners so they are square.
    const int grow = t == 3 ? (left <= right ? 1 : -1) : 0;
    raster::line(fb::pixels(), left - grow, top, right + grow, top, c, t);
    raster::line(fb::pixels(), right, top, right, bottom, c, t);
    raster::line(fb::pixels(), right + grow, bottom, left - grow, bottom, c, t);
    raster::line(fb::pixels(), left, bottom, left, top, c, t);
    fb::touch();
}

void bar(int left, int top, int right, int bottom) {
    raster::fill_rect(fb::pixels(), left, top, right, bottom, fill_index());
    fb::touch();
}

namespace {

void fill_and_outline(const std::vector<raster::Point>& pts) {
    raster::fill_polygon(fb::pixels(), pts, fill_index());
    const std::uint8_t c = color_index();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const raster::Point& a = pts[i];
        const raster::Point& b = pts[(i + 1) % pts.size()];
        raster::line(fb::pixels(), a.x, a.y, b.x, b.y, c, g_state.thickness);
    }
    fb::touch();
}

template <typename T>
void fillpoly_any(int numpoints, const T* polypoints) {
    if (numpoints <= 0 || !polypoints) return;
    std::vector<raster::Point> pts(static_cast<std::size_t>(numpoints));
    for (int i = 0; i < numpoints; ++i) pts[static_cast<std::size_t>(i)] = {polypoints[2 * i], polypoints[2 * i + 1]};
    fill_and_outline(pts);
}

}  // namespace

void fillpoly(int numpoints, const int* polypoints) { fillpoly_any(numpoints, polypoints); }
void fillpoly(int numpoints, const std::int16_t* polypoints) { fillpoly_any(numpoints, polypoints); }

namespace {

// The rows of an ellipse centred on the origin; the last few sizes are kept,
// since a screen fills the same few ellipses many times over.
const raster::Ellipse& ellipse_shape(int xradius, int yradius) {
    struct Kept {
        int xradius, yradius;
        raster::Ellipse shape;
    };
    static std::vector<Kept> kept;
    static std::size_t next = 0;
    for (const Kept& k : kept)
        if (k.xradius == xradius && k.yradius == yradius) return k.shape;
    Kept fresh{xradius, yradius, raster::Ellipse(0, 0, xradius, yradius)};
    if (kept.size() < 8) {
        kept.push_back(std::move(fresh));
        return kept.back().shape;
    }
    Kept& slot = kept[next];
    next = (next + 1) % kept.size();
    slot = std::move(fresh);
    return slot.shape;
}

}  // namespace

void fillellipse(int x, int y, int xradius, int yradius) {
    const raster::Ellipse& e = ellipse_shape(xradius, yradius);
    const std::uint8_t fill = fill_index(), c = color_index();
    for (int dy = -e.ry(); dy <= e.ry(); ++dy) {
        const int h = e.half(dy), in = e.inner(dy);
        if (in >= 0) raster::hspan(fb::pixels(), x - in, x + in, y + dy, fill);
        raster::hspan(fb::pixels(), x - h, x - in - 1, y + dy, c);
        raster::hspan(fb::pixels(), x + in + 1, x + h, y + dy, c);
    }
    fb::touch();
}

namespace {

// The pixels of a sector around its centre: they depend only on its radii
// and angles, and a screen draws the same few sectors many times over (the
// selectors' markers), so the last few shapes are kept.
struct SectorShape {
    int xradius, yradius, stangle, endangle;
    struct Pixel {
        int dx, dy;
        bool rim;
    };
    std::vector<Pixel> pixels;
};

bool whole_turn(int stangle, int endangle) {
    const int span = endangle - stangle;
    return span >= 360 || (span != 0 && span % 360 == 0);
}

const SectorShape& sector_shape(int stangle, int endangle, int xradius, int yradius) {
    static std::array<SectorShape, 8> kept{};
    static std::size_t next = 0, filled = 0;
    for (std::size_t i = 0; i < filled; ++i) {
        const SectorShape& k = kept[i];
        if (k.xradius == xradius && k.yradius == yradius && k.stangle == stangle && k.endangle == endangle) return k;
    }
    SectorShape& shape = kept[next];
    next = (next + 1) % kept.size();
    filled = std::min(filled + 1, kept.size());
    shape = SectorShape{xradius, yradius, stangle, endangle, {}};
    const raster::Ellipse e(0, 0, xradius, yradius);
    // End before start wraps through three o'clock; a whole turn or more is
    // the full ellipse.
    const bool full = whole_turn(stangle, endangle);
    int span = (endangle - stangle) % 360;
    if (span < 0) span += 360;
    const raster::Ellipse::Slice slice(e, stangle, span);
    for (int dy = -e.ry(); dy <= e.ry(); ++dy) {
        const int h = e.half(dy), in = e.inner(dy);
        for (int dx = -h; dx <= h; ++dx)
            if (full || slice.contains(dx, dy)) shape.pixels.push_back({dx, dy, dx < -in || dx > in});
    }
    return shape;
}

}  // namespace

void sector(int x, int y, int stangle, int endangle, int xradius, int yradius) {
    const SectorShape& shape = sector_shape(stangle, endangle, xradius, yradius);
    const std::uint8_t fill = fill_index(), c = color_index();
    for (const SectorShape::Pixel& p : shape.pixels) raster::plot(fb::pixels(), x + p.dx, y + p.dy, p.rim ? c : fill);
    if (!whole_turn(stangle, endangle)) {
        const raster::Ellipse e(x, y, xradius, yradius);
        const raster::Point a = e.at(stangle), b = e.at(endangle);
        raster::line(fb::pixels(), x, y, a.x, a.y, c, g_state.thickness);
        raster::line(fb::pixels(), x, y, b.x, b.y, c, g_state.thickness);
    }
    fb::touch();
}

// ---- text ---------------------------------------------------------------

void outtextxy(int x, int y, const char* textstring) {
    if (!textstring || !*textstring) return;
    const int w = text_width(textstring), h = text_height();
    const int left = x - (g_state.text.horiz == 1 ? w / 2 : g_state.text.horiz == 2 ? w : 0);
    const int top = y - (g_state.text.vert == 1 ? h / 2 : g_state.text.vert == 0 ? h : 0);
    if (stroked()) {
        draw_stroked_text(left, top, textstring);
    } else {
        draw_bitmap_text(left, top, textstring);
    }
    fb::touch();
}

int textwidth(const char* textstring) { return text_width(textstring); }
int textheight(const char* /*textstring*/) { return text_height(); }

// ---- images -------------------------------------------------------------

namespace {

int row_bytes(int w) { return (w + 7) / 8; }

}  // namespace

unsigned imagesize(int left, int top, int right, int bottom) {
    const int w = std::abs(right - left) + 1, h = std::abs(bottom - top) + 1;
    return 4u + 4u * static_cast<unsigned>(row_bytes(w)) * static_cast<unsigned>(h);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
    if (!bitmap) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int w = right - left + 1, h = bottom - top + 1, rb = row_bytes(w);
    auto* out = static_cast<std::uint8_t*>(bitmap);
    write_word(out, static_cast<std::uint16_t>(w - 1));
    write_word(out + 2, static_cast<std::uint16_t>(h - 1));
    std::uint8_t* data = out + 4;
    std::memset(data, 0, static_cast<std::size_t>(4 * rb * h));
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = data + 4 * rb * r;
        for (int i = 0; i < w; ++i) {
            const int c = getpixel(left + i, top + r);
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (i & 7));
            for (int p = 0; p < 4; ++p) {
                if (c & (1 << p)) row[p * rb + i / 8] |= bit;
            }
        }
    }
}

namespace {

// Bit b of a plane byte (MSB leftmost) as bit 0 of byte b of the result, so
// four planes combine into eight colour indices with shifts and ORs.
constexpr std::array<std::uint64_t, 256> make_spread() {
    std::array<std::uint64_t, 256> t{};
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned b = 0; b < 8; ++b)
            if (v & (0x80u >> b)) t[v] |= std::uint64_t{1} << (8 * b);
    return t;
}
constexpr std::array<std::uint64_t, 256> kSpread = make_spread();

}  // namespace

void putimage(int left, int top, const void* bitmap, int op) {
    if (!bitmap) return;
    const auto* in = static_cast<const std::uint8_t*>(bitmap);
    const int w = read_word(in) + 1, h = read_word(in + 2) + 1, rb = row_bytes(w);
    const std::uint8_t* data = in + 4;
    auto& px = fb::pixels();
    for (int r = 0; r < h; ++r) {
        int x0 = left, x1 = left + w - 1;
        if (!raster::clip_span(x0, x1, top + r)) continue;
        const std::uint8_t* row = data + 4 * rb * r;
        std::uint8_t* dst = px.data() + (top + r) * fb::kWidth;
        // Whole groups of 8 image pixels at a time, clipped to x0..x1.
        for (int g = (x0 - left) / 8; g <= (x1 - left) / 8; ++g) {
            const std::uint64_t colours = kSpread[row[g]] | kSpread[row[rb + g]] << 1 | kSpread[row[2 * rb + g]] << 2 |
                                          kSpread[row[3 * rb + g]] << 3;
            const int from = std::max(x0, left + 8 * g), to = std::min(x1, left + 8 * g + 7);
            for (int x = from; x <= to; ++x) {
                const auto c = static_cast<std::uint8_t>(colours >> (8 * (x - left - 8 * g)));
                switch (op) {
                    case XOR_PUT: dst[x] ^= c; break;
                    case OR_PUT: dst[x] |= c; break;
                    case AND_PUT: dst[x] &= c; break;
                    case NOT_PUT: dst[x] = static_cast<std::uint8_t>(~c & 15); break;
                    default: dst[x] = c; break;
                }
            }
        }
    }
    fb::touch();
}
