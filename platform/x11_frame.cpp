#include "x11_frame.h"

#include <SDL_endian.h>

#include <algorithm>
#include <cstring>

#include "x11_api.h"

namespace x11_frame {

namespace {

// A band's pixels: well under the core protocol's largest request without
// BIG-REQUESTS (256 KiB), so each goes as one request. The server draws a
// band as soon as it has it, while the next one is made.
constexpr std::int64_t kBandPixels = 48 * 1024;

}  // namespace

bool Sender::attach(SDL_Window* win) {
    detach();
    Display* display = nullptr;
    ::Window window = 0;
    if (!x11::window_of(win, &display, &window) || !x11::api().loaded()) return false;
    XWindowAttributes a{};
    if (x11::api().XGetWindowAttributes(display, window, &a) == 0 || a.visual == nullptr) return false;
    // The picture's pixels go as they are: 32 bits each, 0xRRGGBB, as SDL
    // would send them (SDL picks a direct colour visual where there is one,
    // its colour map a straight ramp).
    const Visual* v = a.visual;
    const bool rgb = v->red_mask == 0xFF0000 && v->green_mask == 0x00FF00 && v->blue_mask == 0x0000FF;
    if (a.depth != 24 || (v->c_class != TrueColor && v->c_class != DirectColor) || !rgb) return false;
    GC gc = x11::api().XCreateGC(display, window, 0, nullptr);  // foreground 0: black
    if (gc == nullptr) return false;
    display_ = display;
    window_ = window;
    gc_ = gc;
    // Over a network a large frame takes long enough that holding everyone
    // else off for it would freeze the desktop: only a server on this
    // machine is grabbed.
    const char* name = x11::api().XDisplayString(display);
    local_ = name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
    return true;
}

void Sender::detach() {
    if (gc_ != nullptr) x11::api().XFreeGC(display_, gc_);
    display_ = nullptr;
    gc_ = nullptr;
}

void Sender::send(const std::uint32_t* picture, const std::vector<fb::Area>& parts, bool whole, int width,
                  int height, const scaled_strips::Place& place) {
    if (display_ == nullptr) return;
    const std::vector<fb::Area> all{fb::kScreen};
    const std::vector<fb::Area>& areas = whole ? all : parts;
    const int s = std::max(1, place.scale);
    // A frame of several bands is drawn while no other client of a local
    // server is served (a few milliseconds, at the first frame and when much
    // changed), so that nobody, a compositor included, sees it half drawn.
    const bool grab = local_ && std::any_of(areas.begin(), areas.end(), [s](const fb::Area& a) {
        return static_cast<std::int64_t>(a.w) * s * a.h * s > kBandPixels;
    });
    if (grab) x11::api().XGrabServer(display_);
    if (whole) {
        std::vector<XRectangle> black;
        for (const scaled_strips::Rect& r : scaled_strips::around(width, height, place))
            black.push_back(XRectangle{static_cast<short>(r.x), static_cast<short>(r.y),
                                       static_cast<unsigned short>(r.w), static_cast<unsigned short>(r.h)});
        if (!black.empty())
            x11::api().XFillRectangles(display_, window_, gc_, black.data(), static_cast<int>(black.size()));
    }
    const auto put = [this](const scaled_strips::Rect& r, const std::uint32_t* pixels) {
        XImage image{};
        image.width = r.w;
        image.height = r.h;
        image.format = ZPixmap;
        image.data = const_cast<char*>(reinterpret_cast<const char*>(pixels));
        image.byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
        image.bitmap_unit = 32;
        image.bitmap_bit_order = image.byte_order;
        image.bitmap_pad = 32;
        image.depth = 24;
        image.bytes_per_line = r.w * 4;
        image.bits_per_pixel = 32;
        image.red_mask = 0xFF0000;
        image.green_mask = 0x00FF00;
        image.blue_mask = 0x0000FF;
        if (x11::api().XInitImage(&image) == 0) return;
        x11::api().XPutImage(display_, window_, gc_, &image, 0, 0, r.x, r.y, static_cast<unsigned>(r.w),
                             static_cast<unsigned>(r.h));
    };
    for (const fb::Area& a : areas) scaled_strips::each(picture, a, place, kBandPixels, band_, put);
    if (grab) x11::api().XUngrabServer(display_);
    x11::flush(display_);
}

}  // namespace x11_frame
