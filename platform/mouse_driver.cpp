#include "mouse_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "framebuffer.h"
#include "host_input.h"

namespace mousedrv {

namespace {

struct State {
    int x = fb::kWidth / 2;
    int y = fb::kHeight / 2;
    int min_x = 0, max_x = fb::kWidth - 1;
    int min_y = 0, max_y = fb::kHeight - 1;
    int counter = -1;  // 0 visible, below 0 hidden
    std::uint16_t buttons = 0;
    // Buttons that went down since function 3 last read them: a press and
    // its release between two reads still read as pressed once.
    std::uint16_t pressed = 0;
    bool unread = false;
};

// Bumped by every change of the host's mouse and by a read that showed a tap.
std::uint64_t g_news = 0;

State g;

// Whether a driver is installed: TARNWICK_MOUSE=0 says none. Read once, when
// first asked after power-on.
std::optional<bool> g_present;

bool driver_present() {
    if (!g_present) {
        const char* v = std::getenv("TARNWICK_MOUSE");
        g_present = v == nullptr || std::strcmp(v, "0") != 0;
    }
    return *g_present;
}

void clamp_position() {
    g.x = std::clamp(g.x, g.min_x, g.max_x);
    g.y = std::clamp(g.y, g.min_y, g.max_y);
}

void set_limits(int& lo, int& hi, std::uint16_t cx, std::uint16_t dx) {
    int a = static_cast<std::int16_t>(cx);
    int b = static_cast<std::int16_t>(dx);
    if (a > b) std::swap(a, b);
    lo = a;
    hi = b;
    clamp_position();
}

}  // namespace

void host_move(int x, int y) {
    g.x = x;
    g.y = y;
    clamp_position();
    g.unread = true;
    ++g_news;
}

void host_button(int bit, bool down) {
    const auto mask = static_cast<std::uint16_t>(1u << bit);
    g.buttons = static_cast<std::uint16_t>(down ? g.buttons | mask : g.buttons & ~mask);
    if (down) g.pressed = static_cast<std::uint16_t>(g.pressed | mask);
    g.unread = true;
    ++g_news;
}

void host_release_all() {
    if (g.buttons != 0) g.unread = true;
    g.buttons = 0;
    g.pressed = 0;
    ++g_news;
}

bool pointer_visible() { return g.counter == 0 && driver_present(); }
int x() { return g.x; }
int y() { return g.y; }
bool unread_change() { return g.unread; }
std::uint64_t news() { return g_news; }

void power_on() {
    g = State{};
    g_present.reset();
}

}  // namespace mousedrv

void mouse_int33(MouseRegs& r) {
    using mousedrv::g;
    if (!mousedrv::driver_present()) return;
    switch (r.ax) {
        case 0: {
            const std::uint16_t buttons = g.buttons;
            g = mousedrv::State{};
            g.buttons = buttons;
            r.ax = 0xFFFF;
            r.bx = 2;
            break;
        }
        case 1:
            if (g.counter < 0) ++g.counter;
            break;
        case 2:
            if (g.counter > -32768) --g.counter;
            break;
        case 3:
            host::poll(host::Poll::Mouse);
            r.bx = static_cast<std::uint16_t>(g.buttons | g.pressed);
            // A tap read as pressed: its release is still to be read.
            g.unread = (g.pressed & ~g.buttons) != 0;
            if (g.unread) ++mousedrv::g_news;
            g.pressed = 0;
            r.cx = static_cast<std::uint16_t>(g.x);
            r.dx = static_cast<std::uint16_t>(g.y);
            break;
        case 4:
            g.x = static_cast<std::int16_t>(r.cx);
            g.y = static_cast<std::int16_t>(r.dx);
            mousedrv::clamp_position();
            host::pointer_placed(g.x, g.y);
            break;
        case 7:
            mousedrv::set_limits(g.min_x, g.max_x, r.cx, r.dx);
            break;
        case 8:
            mousedrv::set_limits(g.min_y, g.max_y, r.cx, r.dx);
            break;
        default:
            break;
    }
}
