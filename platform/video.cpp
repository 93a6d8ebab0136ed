// The choice of backend (TARNWICK_VIDEO, read here only), the null backend
// before the choice, and the host side of the input polls and the pause,
// which go to the active backend.
#include "video.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "video_headless.h"
#include "video_sdl.h"
#include "window_title.h"

namespace {

const auto g_start = std::chrono::steady_clock::now();

// No screen and no input: what answers before graphics start, and after a
// backend name that names none.
class NullBackend final : public video::Backend {
public:
    video::Error probe() override { return {}; }
    video::Error open(const std::string&) override { return {grNotDetected, "no video backend"}; }
    void close() override {}
    bool is_open() const override { return false; }
    bool poll(host::Poll) override { return video::idle_poll(); }
    void pause(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    std::uint64_t now_ms() override { return video::real_ms(); }
    void present() override {}
    void set_title(const std::string&) override {}
    void place_pointer(int, int) override {}
};

NullBackend g_null;
video::Backend* g_active = &g_null;
host::Failure g_failure = nullptr;

void choose(video::Backend& backend) {
    if (g_active != &backend) g_active->close();
    g_active = &backend;
}

}  // namespace

namespace video {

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
        why = "unknown video backend \"" + name + "\" (TARNWICK_VIDEO is sdl or headless)";
        return grNotDetected;
    }
    Error e = g_active->probe();
    why = std::move(e.reason);
    return e.code;
}

Backend& active() { return *g_active; }

Error open() { return g_active->open(window_title::get()); }
void close() { g_active->close(); }
bool is_open() { return g_active->is_open(); }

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
    g_failure = nullptr;
}

}  // namespace video

namespace host {

bool poll(Poll what) { return g_active->poll(what); }
void pause(unsigned ms) { g_active->pause(ms); }
std::uint64_t now_ms() { return g_active->now_ms(); }
void pointer_placed(int x, int y) { g_active->place_pointer(x, y); }

void on_failure(Failure handler) { g_failure = handler; }
void fail(const std::string& why) {
    if (g_failure != nullptr) g_failure(why);
}

}  // namespace host
