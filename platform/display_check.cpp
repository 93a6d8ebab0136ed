/*
 * Decides whether the started video driver is one that nobody can see, and words the reason from
 * the display variables. An empty answer means the program may go on. The decision takes all its
 * input as arguments, and a thin wrapper fills them from SDL and the environment.
 */
#include "display_check.h"

#include <cstdlib>
#include <strings.h>

#include "host_text.h"
#include "sdl_api.h"

namespace display_check {

namespace {

bool set(const char* v) { return v != nullptr && *v != '\0'; }

// Compares whole items without regard to case: "x11,dummy" is tried as "x11", then "dummy". Spaces
// around an item are not trimmed.
bool named_in(const std::string& driver, const char* requested) {
    if (!set(requested)) return false;
    const std::string list = requested;
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(start, end - start);
        if (strcasecmp(item.c_str(), driver.c_str()) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string unseen_reason(const char* driver, const char* requested, const char* x_display,
                          const char* wayland_display) {
    // A null driver becomes "", which matches no name below and so gives no reason.
    const std::string name = driver == nullptr ? "" : driver;
    // Drivers that keep the picture in memory; "evdev" is the dummy with input.
    static const char* const kUnseen[] = {"offscreen", "dummy", "evdev"};
    bool unseen = false;
    for (const char* u : kUnseen) unseen = unseen || strcasecmp(name.c_str(), u) == 0;
    // A memory driver the user asked for by name is deliberate, so it is not reported.
    if (!unseen || named_in(name, requested)) return {};
    if (set(x_display) && set(wayland_display))
        return "cannot open display " + host_text::quoted(x_display) + " nor Wayland display " +
               host_text::quoted(wayland_display);
    if (set(x_display)) return "cannot open display " + host_text::quoted(x_display);
    if (set(wayland_display)) return "cannot open Wayland display " + host_text::quoted(wayland_display);
    // Reached only when both display variables are unset or empty.
    return "DISPLAY is not set";
}

std::string unseen_reason_now() {
    return unseen_reason(sdl::api().GetCurrentVideoDriver(), std::getenv("SDL_VIDEODRIVER"), std::getenv("DISPLAY"),
                         std::getenv("WAYLAND_DISPLAY"));
}

}  // namespace display_check
