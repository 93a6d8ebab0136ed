// A small program that polls the keyboard BIOS and the mouse driver in the
// real window, as the menu does, and reports on standard output.
//
//   host_probe events    prints "ready" once the window is open, then
//                        "key 0xHHHH" for each key and "mouse X Y B" for each
//                        change of the mouse; reads commands from standard
//                        input: "reopen" closes and opens the window again
//                        (as around a game). Ends at the end of its input.
//   host_probe measure   prints "ready", then for each key "frame A S": the
//                        real time (ns) when the program read the key and
//                        when the next frame was shown. Ends at the end of
//                        its input.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "framebuffer.h"
#include "graphics.h"
#include "keyboard.h"
#include "mouse_driver.h"
#include "video_sdl.h"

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
    if (registerfarbgidriver(&EGAVGA_driver_image) < 0) return false;
    int driver = 9, mode = 2;
    initgraph(&driver, &mode, "");
    if (graphresult() != grOk) return false;
    setfillstyle(1, 1);
    bar(0, 0, 639, 479);
    mouse(4, 319, 239);
    mouse(1);
    std::printf("ready\n");
    std::fflush(stdout);
    return true;
}

// One line of standard input if there is one: false at its end.
bool read_command(std::string& line) {
    line.clear();
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return true;
    char buf[256];
    const ssize_t n = ::read(0, buf, sizeof buf - 1);
    if (n <= 0) return false;
    buf[n] = '\0';
    line = buf;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool measure = argc > 1 && std::strcmp(argv[1], "measure") == 0;
    if (mouse(0).ax != 0xFFFF || !open_screen()) {
        std::printf("no screen: %s\n", grapherrormsg(grNotDetected).c_str());
        return 1;
    }
    int last_x = -1, last_y = -1, last_b = -1;
    long long key_at = 0;
    std::uint64_t frames_at_key = 0;
    int colour = 1;
    std::string cmd;
    for (;;) {
        if (!read_command(cmd)) break;
        if (cmd.rfind("reopen", 0) == 0) {
            closegraph();
            if (!open_screen()) return 1;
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
                key_at = real_ns();
                frames_at_key = video_sdl::frames_shown();
                colour = colour == 1 ? 4 : 1;
                mouse(2);
                setfillstyle(1, colour);
                bar(100, 100, 300, 200);
                mouse(1);
            }
        }
        if (key_at != 0 && video_sdl::frames_shown() != frames_at_key) {
            std::printf("frame %lld %lld\n", key_at, video_sdl::last_frame_real_ns());
            std::fflush(stdout);
            key_at = 0;
        }
    }
    closegraph();
    return 0;
}
