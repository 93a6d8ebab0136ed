// Backend selection (TARNWICK_VIDEO) and the host side of the input polls
// and the pause, which go to whichever backend is active.
#include "video.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "graphics.h"
#include "host_input.h"
#include "script.h"
#include "video_headless.h"
#include "video_sdl.h"

namespace {

enum class Backend { Sdl, Headless, Unknown };

Backend selected(std::string* name = nullptr) {
    const char* v = std::getenv("TARNWICK_VIDEO");
    const std::string s = v == nullptr ? "" : v;
    if (name != nullptr) *name = s;
    if (s.empty() || s == "sdl") return Backend::Sdl;
    if (s == "headless") return Backend::Headless;
    return Backend::Unknown;
}

bool headless_input() { return !video_sdl::is_open() && selected() == Backend::Headless; }

const auto g_start = std::chrono::steady_clock::now();

}  // namespace

namespace video {

int probe(std::string& why) {
    why.clear();
    std::string name;
    switch (selected(&name)) {
        case Backend::Sdl:
            return video_sdl::probe(why);
        case Backend::Headless:
            return grOk;
        case Backend::Unknown:
            break;
    }
    why = "unknown video backend \"" + name + "\" (TARNWICK_VIDEO is sdl or headless)";
    return grNotDetected;
}

void open() {
    switch (selected()) {
        case Backend::Sdl:
            video_sdl::open();
            break;
        case Backend::Headless:
            video_headless::open();
            break;
        case Backend::Unknown:
            break;
    }
}

void close() {
    video_sdl::close();
    video_headless::close();
}

bool is_open() { return video_sdl::is_open() || video_headless::is_open(); }

}  // namespace video

namespace host {

bool poll(Poll what) {
    if (video_sdl::is_open()) return video_sdl::poll(what);
    if (selected() == Backend::Headless && script::active()) return script::on_poll(what);
    // No input can ever arrive: a program polling in a loop must not spin a core.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return false;
}

void pause(unsigned ms) {
    if (headless_input())
        script::on_pause(ms);
    else
        video_sdl::pause(ms);
}

std::uint64_t now_ms() {
    if (headless_input()) return script::now();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - g_start)
                                          .count());
}

void pointer_placed(int x, int y) { video_sdl::place_pointer(x, y); }

}  // namespace host
