// A small program that polls the keyboard BIOS and the mouse driver in the
// real window, as the menu does, and reports on standard output.
//
//   host_probe events    prints "ready" once the window shows, then
//                        "key 0xHHHH" for each key and "mouse X Y B" for each
//                        change of the mouse; reads commands from standard
//                        input: "reopen" closes and opens the window again
//                        (as around a game); "state" prints "state F X Y V":
//                        the frames shown so far and the pointer's position
//                        and visibility; "env NAME" prints "env VALUE", or
//                        "env" alone when NAME is unset, as the programs the
//                        menu starts would see it; "hide" and "show" call the mouse
//                        driver; "draw" fills the box (100, 100)-(149, 119)
//                        yellow with the pointer hidden. Ends at the end of
//                        its input. The screen shows 16 stripes, one of each
//                        colour, 40 pixels wide.
//   host_probe measure   prints "ready", then for each key "frame A S": the
//                        real time (ns) when the program read the key and
//                        when the next frame was shown. Ends at the end of
//                        its input.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "clock.h"
#include "framebuffer.h"
#include "graphics.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "sdl_api.h"
#include "video_sdl.h"
#include "window_title.h"

namespace {

long long real_ns() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

MouseRegs mouse(std::uint16_t fn, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    MouseRegs r{fn, 0, cx, dx};
    mouse_int33(r);
    return r;
}

bool open_screen() {
    window_title::set("The Tarnwick!");
    if (registerfarbgidriver(&EGAVGA_driver_image) < 0) return false;
    int driver = 9, mode = 2;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) return false;
    for (int c = 0; c < 16; ++c) {
        setfillstyle(1, c);
        bar(40 * c, 0, 40 * c + 39, 479);
    }
    mouse(4, 319, 239);
    mouse(1);
    // The window appears with its first frame: show it, and take in what
    // appearing brings (focus, pointer), before anyone types.
    delay(50);
    std::printf("ready\n");
    std::fflush(stdout);
    return true;
}

// Standard input, read by a thread of its own: the program sleeps in its
// polls while nothing happens, so each line arriving wakes it with an event.
std::mutex g_lock;
std::deque<std::string> g_lines;
std::atomic<bool> g_input_ended{false};

// The thread that reads a line wakes the program; where it waits in SDL,
// SDL does that by a message to its window. Held by that thread while it wakes the program
// and by the program while it closes and opens the window again, so the
// message is never sent to a window being closed.
std::mutex g_window_lock;

void wake() {
    std::lock_guard<std::mutex> hold(g_window_lock);
    video_sdl::Backend::wake();
}

// The message goes on a connection of its own, so the server may still take
// it after the window closed that it was sent to: that error is harmless.
// Any other goes to Xlib's handler, which ends the program.
XErrorHandler g_xlib_errors = nullptr;

int ignore_late_wakeup(Display* display, XErrorEvent* e) {
    if (e->request_code == X_SendEvent && e->error_code == BadWindow) return 0;
    return g_xlib_errors(display, e);
}

void read_input() {
    std::string pending;
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
            {
                std::lock_guard<std::mutex> hold(g_lock);
                g_lines.push_back(pending.substr(0, nl));
            }
            pending.erase(0, nl + 1);
            wake();
        }
    }
    g_input_ended = true;
    wake();
}

// The lines of standard input that have come; false once it has ended and
// they are all taken. All are taken at once: the event that woke the program
// for a line may have been taken with another's.
bool read_commands(std::deque<std::string>& lines) {
    std::lock_guard<std::mutex> hold(g_lock);
    lines.swap(g_lines);
    g_lines.clear();
    return !lines.empty() || !g_input_ended;
}

}  // namespace

int main(int argc, char** argv) {
    const bool measure = argc > 1 && std::strcmp(argv[1], "measure") == 0;
    g_xlib_errors = XSetErrorHandler(ignore_late_wakeup);
    if (mouse(0).ax != 0xFFFF || !open_screen()) {
        std::printf("no screen: %s\n", grapherrormsg(grNotDetected).c_str());
        return 1;
    }
    int last_x = -1, last_y = -1, last_b = -1;
    int colour = 1;
    std::deque<std::string> cmds;
    std::thread(read_input).detach();
    for (;;) {
        if (!read_commands(cmds)) break;
        for (const std::string& cmd : cmds) {
            if (cmd.rfind("reopen", 0) == 0) {
                std::lock_guard<std::mutex> hold(g_window_lock);
                closegraph();
                if (!open_screen()) return 1;
            } else if (cmd == "state") {
                // As the driver holds it now: a read would wait for news.
                std::printf("state %llu %d %d %d\n", static_cast<unsigned long long>(video_sdl::backend().frames_shown()),
                            mousedrv::x(), mousedrv::y(), mousedrv::pointer_visible() ? 1 : 0);
                std::fflush(stdout);
            } else if (cmd.rfind("env ", 0) == 0) {
                const char* value = std::getenv(cmd.c_str() + 4);
                std::printf("env%s%s\n", value != nullptr ? " " : "", value != nullptr ? value : "");
                std::fflush(stdout);
            } else if (cmd == "hide") {
                mouse(2);
            } else if (cmd == "show") {
                mouse(1);
            } else if (cmd == "draw") {
                mouse(2);
                setfillstyle(1, 14);
                bar(100, 100, 149, 119);
                mouse(1);
            }
        }
        const MouseRegs m = mouse(3);
        if (!measure && (m.cx != last_x || m.dx != last_y || m.bx != last_b)) {
            last_x = m.cx, last_y = m.dx, last_b = m.bx;
            std::printf("mouse %d %d %d\n", last_x, last_y, last_b);
            std::fflush(stdout);
        }
        if (bioskey(1) != 0) {
            const int key = bioskey(0);
            if (!measure) {
                std::printf("key 0x%04X\n", static_cast<unsigned>(key));
                std::fflush(stdout);
            } else {
                // Draw something, as the menu does for a key, and watch for its frame.
                const long long key_at = real_ns();
                const std::uint64_t frames_at_key = video_sdl::backend().frames_shown();
                colour = colour == 1 ? 4 : 1;
                mouse(2);
                setfillstyle(1, colour);
                bar(100, 100, 300, 200);
                mouse(1);
                // The next poll would show it and then sleep: pause until it is shown.
                while (video_sdl::backend().frames_shown() == frames_at_key) delay(1);
                std::printf("frame %lld %lld\n", key_at, video_sdl::backend().last_frame_real_ns());
                std::fflush(stdout);
            }
        }
    }
    closegraph();
    return 0;
}
