/*
 * Drawing calls combine their coordinates with one shared set of drawing settings, hand the work
 * to the raster functions on the in-memory screen, and then call fb::touch() so that a backend
 * notices the change. initgraph() probes for a video backend and opens it, and on success resets
 * the settings and clears the screen. Calls that report an error leave its code in g_result until
 * graphresult() collects it. The backend's own wording is kept apart, so that grapherrormsg() can
 * quote it later.
 */
#include "graphics.h"

#include <algorithm>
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

// The settings every drawing call reads. Assigning State{} restores these defaults, as initgraph()
// and graphics_reset() do.
struct State {
    int color = 15;
    int thickness = 1;
    int fill_pattern = 1;
    int fill_color = 15;
    textsettingstype text = {0, 0, 1, 0, 2};
};

State g_state;
// Successful drawing calls leave this alone, so an error survives them until graphresult() reads
// it, a later error replaces it, or initgraph() or graphics_reset() clears it.
int g_result = grOk;
// The reason the backend gave for the last failed probe or open, and its code.
int g_probe_code = grOk;
std::string g_probe_reason;

// Pattern 0 fills with colour 0 whatever the fill colour is; all other patterns give the fill
// colour itself.
std::uint8_t fill_index() { return static_cast<std::uint8_t>(g_state.fill_pattern == 0 ? 0 : g_state.fill_color); }
std::uint8_t color_index() { return static_cast<std::uint8_t>(g_state.color); }

int probe_backend() {
    std::string why;
    const int code = video::probe(why);
    // Only a failure is recorded; a later successful probe keeps the older code and reason.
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

// Adds up whole font units and leaves scaling to the caller, so a string is rounded once and not
// letter by letter.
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
    // The extra row is there because cap top and baseline both count; wide strokes reach one row
    // further. A cap height of 20 units at size 4 gives 30 + 2 = 32 rows.
    return static_cast<int>(std::lround(units * stroke_scale())) + (wide_strokes() ? 2 : 1);
}

int text_width(const char* s) {
    if (!s) return 0;
    if (!stroked()) return 8 * g_state.text.charsize * static_cast<int>(std::strlen(s));
    return static_cast<int>(std::lround(stroke_advance_units(s) * stroke_scale()));
}

void draw_stroked_text(int left, int top, const char* s) {
    const double k = stroke_scale();
    const int cap = fonts::stroke_cap_top();
    const std::uint8_t c = color_index();
    const bool wide = wide_strokes();
    int units = 0;
    for (; *s; ++s) {
        const fonts::StrokeGlyph& g = fonts::stroke_glyph(static_cast<unsigned char>(*s));
        // Scaled from the running total, so rounding errors do not pile up. With advances of 10
        // units at size 1, letters start at 0, 4, 8 and 11; adding a rounded 4 each time would
        // reach 12.
        const int ox = left + static_cast<int>(std::lround(units * k));
        const std::int8_t* p = fonts::stroke_points(g);
        bool pen = false;
        int px = 0, py = 0;
        for (unsigned i = 0; i < g.count; ++i) {
            // A pen-up pair carries no position. The point after it only sets where the next
            // stroke starts, as the first point of a glyph does.
            if (p[2 * i] == fonts::kPenUp) {
                pen = false;
                continue;
            }
            const int x = ox + static_cast<int>(std::lround((p[2 * i] - g.left) * k));
            const int y = top + static_cast<int>(std::lround((p[2 * i + 1] - cap) * k));
            if (pen) {
                raster::line(fb::pixels(), px, py, x, y, c, 1);
                // The widening goes one pixel right and one down, which is the second extra row
                // text_height() allows for.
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
    // Registering already probes the backend, so a missing display shows up here as a negative
    // result, before initgraph() is called.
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
        // A positive probe result is cut to 0, so only negative codes count as failure below.
        code = std::min(probe_backend(), 0);
    }
    if (code < 0) {
        g_result = code;
        if (graphdriver) *graphdriver = code;
        return;
    }
    // Opening can fail even after a good probe; its code and reason then replace the recorded
    // ones.
    if (const video::Error e = video::open(); e.failed()) {
        g_probe_code = e.code;
        g_probe_reason = e.reason;
        g_result = e.code;
        if (graphdriver) *graphdriver = e.code;
        return;
    }
    // Written back only once the backend is open: a caller who passed driver 0 reads 9 and mode 2
    // here, while on failure the driver variable holds the error code.
    if (graphdriver) *graphdriver = driver;
    if (graphmode) *graphmode = mode;
    g_state = State{};
    fb::pixels().fill(0);
    fb::touch();
    g_result = grOk;
}

int graphresult() {
    const int r = g_result;
    // Reading clears the code, so a second call in a row returns grOk; callers must keep the value
    // if they need it twice.
    g_result = grOk;
    return r;
}

void closegraph() { video::close(); }

void graphics_reset() {
    // Resets the settings and error records only; the pixels and the backend are left as they are.
    g_state = State{};
    g_result = grOk;
    g_probe_code = grOk;
    g_probe_reason.clear();
}

std::string grapherrormsg(int errorcode) {
    // The backend's wording wins for the code it failed with; other codes, or an empty reason,
    // fall through to the fixed texts.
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

// The largest valid coordinate, 639, not the width.
int getmaxx() { return fb::kWidth - 1; }
int getmaxy() { return fb::kHeight - 1; }

// ---- state --------------------------------------------------------------

void setcolor(int color) { g_state.color = color & 15; }
int getcolor() { return g_state.color; }

void setlinestyle(int /*linestyle*/, unsigned /*upattern*/, int thickness) {
    // Any other thickness sets grError and keeps the previous one.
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
    // Kept within 1 to 10, so 0 becomes 1 and 25 becomes 10; the text scale can never be zero or
    // negative.
    g_state.text.charsize = std::clamp(charsize, 1, 10);
}

void settextjustify(int horiz, int vert) {
    // Both values are checked before either is stored, so a bad call changes neither.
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
    // Only the low four bits count, so colour 17 is drawn as 1.
    raster::plot(fb::pixels(), x, y, static_cast<std::uint8_t>(color & 15));
    fb::touch();
}

int getpixel(int x, int y) { return raster::pixel(fb::pixels(), x, y); }

void line(int x1, int y1, int x2, int y2) {
    raster::line(fb::pixels(), x1, y1, x2, y2, color_index(), g_state.thickness);
    fb::touch();
}

void rectangle(int left, int top, int right, int bottom) {
    const std::uint8_t c = color_index();
    const int t = g_state.thickness;
    // Thick top and bottom edges reach over the corners so they are square.
    const int grow = t == 3 ? (left <= right ? 1 : -1) : 0;
    // At thickness 3, corners (10,10) and (50,40) give horizontal edges from x 9 to 51. With left
    // and right swapped, grow is -1 and the ends still move outwards.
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
    // The fill comes first so that the outline is drawn over it.
    raster::fill_polygon(fb::pixels(), pts, fill_index());
    const std::uint8_t c = color_index();
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const raster::Point& a = pts[i];
        // The modulo joins the last point back to the first, so callers need not repeat the
        // starting point.
        const raster::Point& b = pts[(i + 1) % pts.size()];
        raster::line(fb::pixels(), a.x, a.y, b.x, b.y, c, g_state.thickness);
    }
    fb::touch();
}

template <typename T>
void fillpoly_any(int numpoints, const T* polypoints) {
    // No points or a null array draws nothing and sets no error. Otherwise the array must hold two
    // values, x then y, for each point.
    if (numpoints <= 0 || !polypoints) return;
    std::vector<raster::Point> pts(static_cast<std::size_t>(numpoints));
    for (int i = 0; i < numpoints; ++i) pts[static_cast<std::size_t>(i)] = {polypoints[2 * i], polypoints[2 * i + 1]};
    fill_and_outline(pts);
}

}  // namespace

void fillpoly(int numpoints, const int* polypoints) { fillpoly_any(numpoints, polypoints); }
void fillpoly(int numpoints, const std::int16_t* polypoints) { fillpoly_any(numpoints, polypoints); }

void fillellipse(int x, int y, int xradius, int yradius) {
    raster::fill_ellipse(fb::pixels(), x, y, xradius, yradius, fill_index(), color_index());
    fb::touch();
}

void sector(int x, int y, int stangle, int endangle, int xradius, int yradius) {
    raster::sector(fb::pixels(), x, y, stangle, endangle, xradius, yradius, fill_index(), color_index(),
                   g_state.thickness);
    fb::touch();
}

// ---- text ---------------------------------------------------------------

void outtextxy(int x, int y, const char* textstring) {
    if (!textstring || !*textstring) return;
    const int w = text_width(textstring), h = text_height();
    // Horizontal 0 starts at x, 1 centres on it and 2 ends there. "AB" in the bitmap font at size
    // 1 is 16 wide, so centring at x = 100 starts it at 92.
    const int left = x - (g_state.text.horiz == 1 ? w / 2 : g_state.text.horiz == 2 ? w : 0);
    // The vertical codes run the other way: 0 puts the text above y, 1 centres it and 2 starts it
    // at y. With a height of 8 and y = 50 the tops are 42, 46 and 50.
    const int top = y - (g_state.text.vert == 1 ? h / 2 : g_state.text.vert == 0 ? h : 0);
    if (stroked()) {
        draw_stroked_text(left, top, textstring);
    } else {
        raster::bitmap_text(fb::pixels(), left, top, textstring, fonts::data::kBitmap8x8, g_state.text.charsize,
                            color_index());
    }
    fb::touch();
}

int textwidth(const char* textstring) { return text_width(textstring); }
// Height depends only on the font and size, so the string is ignored.
int textheight(const char* /*textstring*/) { return text_height(); }

// ---- images -------------------------------------------------------------

unsigned imagesize(int left, int top, int right, int bottom) {
    // Both corners are included, hence the + 1, and they may come in either order.
    const int w = std::abs(right - left) + 1, h = std::abs(bottom - top) + 1;
    // Four header bytes, then four planes for each row: 2 bytes per plane row and 5 rows make 4 +
    // 4 * 2 * 5 = 44.
    return 4u + 4u * static_cast<unsigned>(raster::plane_row_bytes(w)) * static_cast<unsigned>(h);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
    if (!bitmap) return;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const int w = right - left + 1, h = bottom - top + 1;
    // The caller's buffer must hold at least imagesize() bytes for the same corners.
    auto* out = static_cast<std::uint8_t*>(bitmap);
    // The header stores width and height less one, so a 10-pixel width is written as 9; putimage()
    // adds the one back.
    write_word(out, static_cast<std::uint16_t>(w - 1));
    write_word(out + 2, static_cast<std::uint16_t>(h - 1));
    raster::get_planes(fb::pixels(), left, top, w, h, out + 4);
}

void putimage(int left, int top, const void* bitmap, int op) {
    if (!bitmap) return;
    const auto* in = static_cast<const std::uint8_t*>(bitmap);
    const int w = read_word(in) + 1, h = read_word(in + 2) + 1;
    raster::Op how = raster::Op::Copy;
    switch (op) {
        case XOR_PUT: how = raster::Op::Xor; break;
        case OR_PUT: how = raster::Op::Or; break;
        case AND_PUT: how = raster::Op::And; break;
        case NOT_PUT: how = raster::Op::Not; break;
        // Any other op, unknown values included, stays a plain copy.
        default: break;
    }
    raster::put_planes(fb::pixels(), left, top, w, h, in + 4, how);
    fb::touch();
}
