/*
 * Fills a table of libX11 functions on first use, and offers two helpers on top of it and SDL: one
 * flushes a display, the other finds the X window behind an SDL one.
 */
#include "x11_api.h"

#include <string>

#include "sdl_api.h"
#include "shared_library.h"

namespace x11 {

const Api& api() {
    static const Api table = [] {
        Api x;
        const shared_library::Loaded loaded = shared_library::load("libX11.so.6", "X library", [&x](void* lib) {
            // Keeps the first name that could not be found; empty means all were.
            std::string missing;
#define TARNWICK_X11_LOOKUP(name)                                                             \
    x.name = reinterpret_cast<decltype(x.name)>(shared_library::function(lib, #name));       \
    if (x.name == nullptr && missing.empty()) missing = #name;
            TARNWICK_X11_FUNCTIONS(TARNWICK_X11_LOOKUP)
#undef TARNWICK_X11_LOOKUP
            return missing;
        });
        // All or nothing: one missing function empties the whole table, so loaded() need test only
        // one member.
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
    // If 50 was noted at the last flush and SDL has since made two requests, next is 52 and the
    // flush goes ahead.
    if (only_if_new && display == flushed_display && next == flushed_next) return;
    api().XFlush(display);
    flushed_display = display;
    flushed_next = next;
}

bool window_of(SDL_Window* win, Display** display, Window* window) {
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to know its layout, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (sdl::api().GetWindowWMInfo(win, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return false;
    *display = info.info.x11.display;
    *window = info.info.x11.window;
    return true;
}

}  // namespace x11
