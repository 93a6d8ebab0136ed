#include "x11_api.h"

#include "sdl_api.h"
#include "shared_library.h"

#include <type_traits>

namespace x11 {

const Api& api() {
    static const Api table = [] {
        Api x;
        const shared_library::Loaded loaded = shared_library::load("libX11.so.6", "X library", [&x](void* lib) {
            const auto find = [lib](auto& member, const char* name) {
                member = reinterpret_cast<std::remove_reference_t<decltype(member)>>(shared_library::function(lib, name));
                return member != nullptr;
            };
            if (!find(x.XEventsQueued, "XEventsQueued")) return "XEventsQueued";
            if (!find(x.XConnectionNumber, "XConnectionNumber")) return "XConnectionNumber";
            if (!find(x.XFlush, "XFlush")) return "XFlush";
            if (!find(x.XGetWindowAttributes, "XGetWindowAttributes")) return "XGetWindowAttributes";
            if (!find(x.XCreateGC, "XCreateGC")) return "XCreateGC";
            if (!find(x.XFreeGC, "XFreeGC")) return "XFreeGC";
            if (!find(x.XInitImage, "XInitImage")) return "XInitImage";
            if (!find(x.XPutImage, "XPutImage")) return "XPutImage";
            if (!find(x.XFillRectangles, "XFillRectangles")) return "XFillRectangles";
            if (!find(x.XNextRequest, "XNextRequest")) return "XNextRequest";
            if (!find(x.XGrabServer, "XGrabServer")) return "XGrabServer";
            if (!find(x.XDisplayString, "XDisplayString")) return "XDisplayString";
            if (!find(x.XUngrabServer, "XUngrabServer")) return "XUngrabServer";
            return "";
        });
        return loaded.ok ? x : Api{};
    }();
    return table;
}

void flush(Display* display, bool only_if_new) {
    // The number the next request will carry, as it was after the last
    // flush here, and the display it was taken of.
    static Display* flushed_display = nullptr;
    static unsigned long flushed_next = 0;
    const unsigned long next = api().XNextRequest(display);
    if (only_if_new && display == flushed_display && next == flushed_next) return;
    api().XFlush(display);
    flushed_display = display;
    flushed_next = next;
}

bool window_of(SDL_Window* win, Display** display, Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (sdl::api().GetWindowWMInfo(win, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return false;
    *display = info.info.x11.display;
    *window = info.info.x11.window;
    return true;
}

}  // namespace x11
