// The choice of backend (TARNWICK_VIDEO, read here only), the null backend
// before the choice, and the defaults of what a backend need not do.
#include "video.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "host_text.h"
#include "video_headless.h"
#include "video_sdl.h"
#include "window_title.h"

namespace {

const auto g_start = std::chrono::steady_clock::now();

// No screen and no input: what answers before graphics start, and after a
// backend name that names none.
class NullBackend final : public video::Backend {
public:
    video::Error open(const std::string&) override { return {grNotDetected, "no video backend"}; }
};

NullBackend g_null;
video::Backend* g_active = &g_null;
// The title the active backend was last given.
std::string g_title_shown;

void choose(video::Backend& backend) {
    if (g_active != &backend) g_active->close();
    g_active = &backend;
}

}  // namespace

namespace video {

bool Backend::poll(host::Poll) { return idle_poll(); }
void Backend::pause(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
std::uint64_t Backend::now_ms() { return real_ms(); }
void Backend::set_title(const std::string&) {}
void Backend::place_pointer(int, int) {}

int probe(std::string& why) {
    why.clear();
    const char* v = std::getenv("TARNWICK_VIDEO");
    const std::string name = v == nullptr ? "" : v;
    if (name.empty() || name == "sdl") {
        choose(video_sdl::backend());
    } else if (name == "headless") {
        choose(video_headless::backend());
    } else {
        choose(g_null);
        why = "unknown video backend \"" + host_text::quoted(name) + "\" (TARNWICK_VIDEO is sdl or headless)";
        return grNotDetected;
    }
    Error e = g_active->probe();
    why = std::move(e.reason);
    return e.code;
}

Backend& active() { return *g_active; }

Error open() {
    g_title_shown = window_title::get();
    return g_active->open(g_title_shown);
}
void close() { g_active->close(); }

void show_title() {
    const std::string& title = window_title::get();
    if (title == g_title_shown) return;
    g_title_shown = title;
    g_active->set_title(g_title_shown);
}

std::uint64_t real_ms() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - g_start).count());
}

bool idle_poll() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return false;
}

void reset() {
    choose(g_null);
    g_title_shown.clear();
}

}  // namespace video
